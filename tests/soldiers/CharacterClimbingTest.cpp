/*
 * Checks which obstacles a soldier can shoot over, climb or walk past. Two tests call the probe
 * functions directly with a box and a ray. The fixture then stands a soldier at the centre of his
 * world block on the ground and places boxes at measured distances along +X, so that a test need
 * only vary height, sideways offset or posture. The search methods hand back their findings
 * through reference arguments, and several tests preset or reset these to see whether a call
 * really wrote them.
 */
#include "soldiers/Character.h"

#include "core/TextException.h"
#include "items/Vehicle.h"
#include "soldiers/Fighter.h"
#include "soldiers/ObstacleProbes.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/VectorExpect.h"
#include "tests/support/VehicleKit.h"
#include "world/StaticObject.h"
#include "world/TrenchLine.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using TestSupport::LogCapture;
using TestSupport::SoldierKit;
using TestSupport::expectNear;

namespace {

using TestSupport::placedAt;

TEST(ObstacleProbesTest, SegmentBoxReachesTheWholeLengthToEachSide) {
    const Ogre::Ray ray(Ogre::Vector3(1.0f, 0.5f, 2.0f), Ogre::Vector3::UNIT_X);
    const Ogre::AxisAlignedBox box = segmentSquareBox(ray, 3.0f);
    // The box is centred on the middle of the segment, x = 1 + 1.5 = 2.5, and reaches the full
    // length of 3 each way: x from -0.5 to 5.5 and z from -1 to 5. The height of the ray is kept,
    // so the box is flat.
    expectNear(box.getMinimum(), Ogre::Vector3(-0.5f, 0.5f, -1.0f));
    expectNear(box.getMaximum(), Ogre::Vector3(5.5f, 0.5f, 5.0f));
}

TEST(ObstacleProbesTest, BoxTopAgainstTheLimit) {
    const Ogre::AxisAlignedBox box(-0.5f, 0.0f, -0.5f, 0.5f, 1.6f, 0.5f);
    // The half width of 0.5 puts the near face at x = 1.5. A test length of 1.5 ends exactly there
    // and does not count as a hit.
    const Ogre::Matrix4 toWorld = placedAt(Ogre::Vector3(2.0f, 0.0f, 0.0f));
    const Ogre::Ray ray(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_X);
    struct Case {
        float length;
        float limit;
        bool climbable;
        bool hit;
    };
    const Case cases[] = {
        {5.0f, 1.6f, false, true},   // a top exactly at the limit is too high
        {5.0f, 1.7f, true, true},
        {1.5f, 1.7f, false, false},  // the face lies beyond the test length
    };
    for (const Case& c : cases) {
        bool hit = false;
        float top = -1.0f;
        Ogre::Vector3 normal = Ogre::Vector3::ZERO;
        EXPECT_EQ(probeObstacleBox(box, toWorld, toWorld.inverse(), Ogre::Quaternion::IDENTITY, ray, c.length,
                                   c.limit, 0.0f, hit, top, normal),
                  c.climbable);
        EXPECT_EQ(hit, c.hit);
        // The top is reported for an obstacle that is too high as well, and keeps its old value of
        // -1 when nothing was hit. A caller therefore has to look at hit before using it.
        EXPECT_FLOAT_EQ(top, c.hit ? 1.6f : -1.0f);
        if (c.climbable) {
            EXPECT_EQ(normal, Ogre::Vector3::NEGATIVE_UNIT_X);
        }
    }
}

// Holds the soldier, his block and the objects placed in it. The block receives plain pointers,
// while the fixture owns the objects for the length of the test.
class CharacterClimbingTest : public ::testing::Test {
protected:
    void SetUp() override {
        soldier = kit.makeSoldier();
        block = soldier->getWorldBlock();
        centre = block->getCenter();
        // Brings the block centre down to ground level, where the boxes of addBox also start.
        centre.y = 0.0f;
        soldier->setPosition(centre);
    }

    // A box from the ground up to the height, centred ahead of the soldier.
    StaticObject* addBox(float ahead, const Ogre::Vector3& halfSize, float height) {
        // The y of halfSize is not used, since the height is passed on its own. The near face
        // stands at ahead less halfSize.x, which matters when choosing a distance.
        objects.emplace_back(new StaticObject(&kit.game));
        StaticObject* object = objects.back().get();
        object->setShapeType(StaticObject::SHAPE_BOX);
        object->setLocalBox(Ogre::AxisAlignedBox(-halfSize.x, 0.0f, -halfSize.z, halfSize.x, height, halfSize.z));
        // The transform is set after the box. Tests that swap the box later set the same transform
        // again, so that the object as placed matches its new box.
        object->setTransform(placedAt(centre + Ogre::Vector3(ahead, 0.0f, 0.0f)), true);
        block->addStaticObject(object);
        return object;
    }

    StaticObject* addWall(float height) {
        // The near face stands 0.55 in front of the soldier, the x that the ladder tests use for
        // the ladder foot.
        StaticObject* wall = addBox(0.8f, Ogre::Vector3(0.25f, 0.0f, 2.0f), height);
        trench.setClimbable(true);
        trench.addSegment(wall);
        // The wall and the trench line must know each other: the line lists the wall as a segment
        // and the wall points back to its line.
        wall->setTrenchLine(&trench);
        return wall;
    }

    SoldierKit kit;
    Fighter* soldier = nullptr;
    WorldBlock* block = nullptr;
    Ogre::Vector3 centre;
    TrenchLine trench;
    std::vector<std::unique_ptr<StaticObject>> objects;
};

TEST_F(CharacterClimbingTest, LowObstacleTowardsTheFireTarget) {
    StaticObject* crate = addBox(1.5f, Ogre::Vector3(0.5f, 0.0f, 0.5f), 1.0f);
    // The aim towards +X gives the search its direction; the crate's near face lies 1 unit ahead
    // on that line.
    soldier->fire(true, centre + Ogre::Vector3(10.0f, 0.0f, 0.0f));
    struct Case {
        float height;
        bool found;
    };
    for (const Case& c : {Case{1.0f, true}, Case{2.0f, false}}) {
        crate->setLocalBox(Ogre::AxisAlignedBox(-0.5f, 0.0f, -0.5f, 0.5f, c.height, 0.5f));
        crate->setTransform(crate->getTransform(), true);
        float height = 0.0f;
        Ogre::Vector3 normal;
        bool hit = false;
        StaticObject* object = nullptr;
        EXPECT_EQ(soldier->findClimbableObstacle(height, normal, hit, &object), c.found);
        // At height 2 the crate is too high, yet it still counts as hit and its height is
        // returned. Only the object stays null.
        EXPECT_TRUE(hit);
        EXPECT_FLOAT_EQ(height, c.height);
        EXPECT_EQ(object, c.found ? crate : nullptr);
        if (c.found) {
            expectNear(normal, Ogre::Vector3::NEGATIVE_UNIT_X);
        }
    }
}

TEST_F(CharacterClimbingTest, OnlyAStillVehicleIsShotOver) {
    TestSupport::VehicleKit vehicles;
    VehicleSpec& spec = vehicles.define();
    // One unit high, like the low crate before, so its motion is what decides the outcome.
    spec.collisionBox = Ogre::AxisAlignedBox(-1.0f, 0.0f, -1.0f, 1.0f, 1.0f, 1.0f);
    // Standing on the ground: the place is the tires' mean, a tire radius up.
    Vehicle& vehicle = vehicles.spawn(&kit.game, spec, centre + Ogre::Vector3(2.0f, -spec.tireRadius, 0.0f));
    StaticObject& body = *vehicle.getCollisionObject();
    // The vehicle has to be in the game's own list for the soldier's search to find it.
    GameTestAccess::vehicles(kit.game).push_back(&vehicle);
    soldier->fire(true, centre + Ogre::Vector3(10.0f, 0.0f, 0.0f));
    float height = 0.0f;
    Ogre::Vector3 normal;
    bool hit = false;
    StaticObject* object = nullptr;
    EXPECT_TRUE(soldier->findClimbableObstacle(height, normal, hit, &object));
    EXPECT_EQ(object, &body);
    EXPECT_FLOAT_EQ(height, 1.0f);

    // At a speed of 0.11 the vehicle is passed over entirely: not merely too high to shoot over,
    // but no hit at all.
    TestSupport::VehicleKit::setVelocity(vehicle, Ogre::Vector3(0.11f, 0.0f, 0.0f));
    // Still true from the call above, so it has to be reset for the check to mean anything.
    hit = false;
    EXPECT_FALSE(soldier->findClimbableObstacle(height, normal, hit, &object));
    EXPECT_FALSE(hit);
    // The list holds a plain pointer to a vehicle owned by the local kit, which goes away before
    // the game does.
    GameTestAccess::vehicles(kit.game).clear();
}

TEST_F(CharacterClimbingTest, TrenchWallsAndLadders) {
    soldier->setMoveDirection(Ogre::Vector3::UNIT_X);
    float height = 0.0f;
    Ogre::Vector3 normal;
    StaticObject* object = nullptr;
    // Starting values that a correct result cannot have, so the -1 and false checked below must
    // have been written by the call.
    int32_t ladder = 7;
    bool onLadder = true;
    float distance = 0.0f;

    StaticObject* low = addWall(3.0f);
    EXPECT_TRUE(soldier->findWallToClimb(height, normal, &object, ladder, onLadder, distance));
    EXPECT_EQ(object, low);
    EXPECT_FLOAT_EQ(height, 3.0f);
    EXPECT_NEAR(distance, 0.85f, 1e-5f);
    expectNear(normal, Ogre::Vector3::NEGATIVE_UNIT_X);
    EXPECT_EQ(ladder, -1);
    EXPECT_FALSE(onLadder);

    // Both walls stand on the same spot. Taking the first out of play leaves the 4 unit wall as
    // the one found, and that is too high to climb without a ladder.
    low->setIntact(false);
    StaticObject* high = addWall(4.0f);
    EXPECT_FALSE(soldier->findWallToClimb(height, normal, &object, ladder, onLadder, distance));
    EXPECT_EQ(object, nullptr);

    StaticObject::Ladder far;
    // A ladder 0.9 to the side is out of reach, while the next one at 0.5 can be used.
    far.foot = centre + Ogre::Vector3(0.55f, 0.0f, 0.9f);
    far.normal = Ogre::Vector3::NEGATIVE_UNIT_X;
    high->addLadder(far);
    EXPECT_FALSE(soldier->findWallToClimb(height, normal, &object, ladder, onLadder, distance));

    StaticObject::Ladder near;
    near.foot = centre + Ogre::Vector3(0.55f, 0.0f, 0.5f);
    near.normal = Ogre::Vector3(-1.0f, 0.0f, 0.0f);
    high->addLadder(near);
    EXPECT_TRUE(soldier->findWallToClimb(height, normal, &object, ladder, onLadder, distance));
    EXPECT_EQ(object, high);
    // The index counts in order of adding: the ladder out of reach is 0, the usable one is 1.
    EXPECT_EQ(ladder, 1);
    EXPECT_EQ(normal, near.normal);

    // Nothing but this flag changes after a successful search, so the refusal is due to it alone.
    soldier->setStateFlag(15, true);
    EXPECT_FALSE(soldier->findWallToClimb(height, normal, &object, ladder, onLadder, distance));
}

TEST_F(CharacterClimbingTest, StraightWayToAPoint) {
    const Ogre::Vector3 ahead = centre + Ogre::Vector3(5.0f, 0.0f, 0.0f);
    // Asked before a box is placed, so the refusal comes from the direction and not from an
    // obstacle.
    EXPECT_FALSE(soldier->hasClearLineTo(centre - Ogre::Vector3(5.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(soldier->hasClearLineTo(ahead));

    StaticObject* crate = addBox(2.0f, Ogre::Vector3(0.5f, 0.0f, 0.5f), 1.0f);
    // A crate 1 high does not block a standing soldier and one 2 high does. Between them, 1.5
    // blocks him when crouching but not when standing, so the posture shifts the limit.
    EXPECT_TRUE(soldier->hasClearLineTo(ahead));
    crate->setLocalBox(Ogre::AxisAlignedBox(-0.5f, 0.0f, -0.5f, 0.5f, 2.0f, 0.5f));
    crate->setTransform(crate->getTransform(), true);
    EXPECT_FALSE(soldier->hasClearLineTo(ahead));
    soldier->setCrouching(true);
    crate->setLocalBox(Ogre::AxisAlignedBox(-0.5f, 0.0f, -0.5f, 0.5f, 1.5f, 0.5f));
    crate->setTransform(crate->getTransform(), true);
    EXPECT_FALSE(soldier->hasClearLineTo(ahead));
    soldier->setCrouching(false);
    EXPECT_TRUE(soldier->hasClearLineTo(ahead));

    crate->setIntact(false);
    StaticObject* boundary = addBox(2.0f, Ogre::Vector3(0.5f, 0.0f, 5.0f), 1.0f);
    // Replaces the low box, which would have let him pass, with one reaching far above and below
    // the ground.
    boundary->setLocalBox(Ogre::AxisAlignedBox(-0.5f, -1000.0f, -5.0f, 0.5f, 1000.0f, 5.0f));
    boundary->setTransform(boundary->getTransform(), false);
    boundary->setBoundary(true);
    // Transparency does not open the way: a boundary blocks even with this value at 1.
    boundary->setTransparency(1.0f);
    EXPECT_FALSE(soldier->hasClearLineTo(ahead));
}

TEST(CharacterClimbingCheckTest, SoldierWithoutBlockStops) {
    SoldierKit kit;
    Fighter* soldier = kit.makeUnboundSoldier();
    LogCapture capture;
    float height = 0.0f;
    Ogre::Vector3 normal;
    StaticObject* object = nullptr;
    int32_t ladder = -1;
    bool onLadder = false;
    float distance = 0.0f;
    // Without a world block the search cannot look up objects, so it logs the failed check and
    // throws instead of reporting that no wall was found.
    EXPECT_THROW(soldier->findWallToClimb(height, normal, &object, ladder, onLadder, distance), TextException);
    EXPECT_TRUE(capture.contains("CHECK: climbing, bad worldblock"));
}

}  // namespace
