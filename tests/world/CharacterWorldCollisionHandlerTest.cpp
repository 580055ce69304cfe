/*
 * Sets up small scenes of soldiers, static boxes and vehicles, runs the character collision
 * handler once on one soldier, and checks where he ends up and what he has touched. The fixture
 * builds each body at a given point and collects the candidates in lists, which collide() hands to
 * a fresh handler. Results are read back from the soldier: his position, ground contact and cover
 * object. Running someone over shows up instead as a call recorded by the kit's interaction.
 */
#include "world/WorldCollisionHandler.h"

#include "definitions/VehicleSpec.h"
#include "items/Vehicle.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/VehicleKit.h"
#include "world/StaticObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using TestSupport::SoldierKit;

namespace {

Ogre::Matrix4 translation(const Ogre::Vector3& position) {
    Ogre::Matrix4 transform = Ogre::Matrix4::IDENTITY;
    transform.setTrans(position);
    return transform;
}

class CharacterCollisionTest : public ::testing::Test {
protected:
    Fighter* soldierAt(const Ogre::Vector3& position) {
        Fighter* soldier = kit.makeSoldier();
        soldier->setPosition(position);
        return soldier;
    }
    // A 2 x 1 x 2 box standing on the ground, centred on the position.
    StaticObject* boxAt(const Ogre::Vector3& position, bool walkable) {
        // The fixture owns the object, but the handler meets it only once the test has put the
        // returned pointer into staticList.
        objects.emplace_back(new StaticObject());
        StaticObject* object = objects.back().get();
        object->setShapeType(StaticObject::SHAPE_BOX);
        object->setLocalBox(Ogre::AxisAlignedBox(-1.0f, 0.0f, -1.0f, 1.0f, 1.0f, 1.0f));
        const Ogre::Matrix4 transform = translation(position);
        object->setPlacement(transform, transform.inverse(), Ogre::Quaternion::IDENTITY, position);
        object->setWalkable(walkable);
        object->setCollides(true);
        return object;
    }
    // A vehicle whose soldiers' box is 2 * half x 2 x 2 * half around its
    // position (its collision box is 0.28 wider on each side).
    Vehicle* vehicleAt(const Ogre::Vector3& position, const Ogre::Vector3& velocity, float half = 2.0f) {
        VehicleSpec& spec = vehicleKit.define();
        spec.collisionBox = Ogre::AxisAlignedBox(-half - 0.28f, 0.0f, -half - 0.28f, half + 0.28f, 2.0f, half + 0.28f);
        // Spawning lower by the tire radius brings the vehicle's own position, which lies that
        // much above the spawn point, out at the requested one.
        Vehicle* vehicle = &vehicleKit.spawn(&kit.game, spec, position - Ogre::Vector3(0.0f, spec.tireRadius, 0.0f));
        TestSupport::VehicleKit::setVelocity(*vehicle, velocity);
        vehicleList.push_back(vehicle);
        return vehicle;
    }
    // A null character list leaves other soldiers out of the pass. The index is where the
    // candidates begin in that list; the soldier himself may be among them, as he is at index 0
    // below. The handler lives for one call, so nothing carries over between passes except what
    // the bodies themselves keep.
    void collide(Fighter* soldier, const std::vector<Character*>* characters, int32_t first, bool notify = true) {
        CharacterWorldCollisionHandler handler;
        handler.setStaticObjects(&staticList);
        handler.setVehicles(&vehicleList, nullptr);
        handler.setCharacters(characters);
        handler.setCharacter(soldier);
        handler.setFirstCharacterIndex(first);
        handler.setNotifyVehicleContact(notify);
        handler.process();
    }

    // Declared first and so destroyed last: the vehicles are spawned into this kit's game, which
    // has to outlive them.
    SoldierKit kit;
    std::vector<std::unique_ptr<StaticObject>> objects;
    TestSupport::VehicleKit vehicleKit;
    std::vector<StaticObject*> staticList;
    std::vector<Vehicle*> vehicleList;
};

TEST_F(CharacterCollisionTest, SoldiersGiveWayByHalf) {
    Fighter* first = soldierAt(Ogre::Vector3(100.0f, 0.0f, 100.0f));
    Fighter* second = soldierAt(Ogre::Vector3(100.5f, 0.0f, 100.0f));
    const std::vector<Character*> list = {first, second};
    // The two stand 0.5 apart and end 0.6 apart. The missing 0.1 is split evenly, so 100.0 becomes
    // 99.95 and 100.5 becomes 100.55.
    collide(first, &list, 0);
    EXPECT_NEAR(first->getPosition().x, 99.95f, 1e-4f);
    EXPECT_NEAR(second->getPosition().x, 100.55f, 1e-4f);

    // A dead soldier is no candidate.
    Fighter* third = soldierAt(Ogre::Vector3(100.0f, 0.0f, 110.0f));
    // At 0.3 he is nearer than the pair above, so a living soldier here would certainly have
    // caused a push.
    Fighter* dead = soldierAt(Ogre::Vector3(100.3f, 0.0f, 110.0f));
    dead->getPerson()->setDead(true);
    const std::vector<Character*> others = {third, dead};
    collide(third, &others, 0);
    EXPECT_EQ(third->getPosition(), Ogre::Vector3(100.0f, 0.0f, 110.0f));
}

TEST_F(CharacterCollisionTest, WalkableTopsCarryPlainBoxesPush) {
    // The box spans x 99 to 101 and y 0 to 1, so this point is 0.1 below its top and 0.1 inside
    // its east face.
    const Ogre::Vector3 start(100.9f, 0.9f, 100.0f);
    staticList.push_back(boxAt(Ogre::Vector3(100.0f, 0.0f, 100.0f), true));
    Fighter* climber = soldierAt(start);
    collide(climber, nullptr, 0);
    EXPECT_TRUE(climber->isOnGround());
    EXPECT_FLOAT_EQ(climber->getGroundContactPoint().y, 1.0f);
    // The contact is recorded at the top, 1.0, but the handler does not lift the soldier to it.
    EXPECT_FLOAT_EQ(climber->getPosition().y, 0.9f);

    staticList.back()->setWalkable(false);
    // Each case takes a new soldier, since pushes, ground contact and cover stay with the one who
    // was tested.
    Fighter* walker = soldierAt(start);
    collide(walker, nullptr, 0);
    EXPECT_FALSE(walker->isOnGround());
    EXPECT_FLOAT_EQ(walker->getPosition().y, 0.9f);
    EXPECT_GT(walker->getPosition().x, start.x);
    EXPECT_EQ(walker->getCoverObject(), staticList.back());

    // A destroyed object, or one that does not collide, is never tested.
    Fighter* ghost = soldierAt(start);
    staticList.back()->setIntact(false);
    collide(ghost, nullptr, 0);
    EXPECT_EQ(ghost->getPosition(), start);
    // Made intact again first, so that the next case depends on the collision flag alone.
    staticList.back()->setIntact(true);
    staticList.back()->setCollides(false);
    Fighter* passer = soldierAt(start);
    collide(passer, nullptr, 0);
    EXPECT_EQ(passer->getPosition(), start);
    EXPECT_EQ(passer->getCoverObject(), nullptr);
    staticList.back()->setCollides(true);

    // A dead soldier is still pushed out himself.
    staticList.back()->setIntact(true);
    Fighter* body = soldierAt(start);
    body->getPerson()->setDead(true);
    collide(body, nullptr, 0);
    EXPECT_GT(body->getPosition().x, start.x);
}

TEST_F(CharacterCollisionTest, VehicleContacts) {
    const Ogre::Vector3 start(101.5f, 0.5f, 100.0f);
    struct Case {
        Ogre::Vector3 vehiclePosition;
        float exitFactor;
        float maxPush;
        float minPush;
    };
    // The soldier stands at x 101.5, inside a box reaching from 98 to 102. Equal limits pin the
    // push exactly: a factor of 0 gives none and 0.5 gives 0.05. In the last case the box, 51 to
    // 111, still contains him, but the vehicle's centre is 20.5 away, so he is not pushed.
    const Case cases[] = {
        {Ogre::Vector3(100.0f, 0.0f, 100.0f), 1.0f, 1.0f, 0.5f},
        {Ogre::Vector3(100.0f, 0.0f, 100.0f), 0.0f, 0.0f, 0.0f},
        {Ogre::Vector3(100.0f, 0.0f, 100.0f), 0.5f, 0.05f, 0.05f},
        // Far in |dx| + |dz|, however large its box.
        {Ogre::Vector3(81.0f, 0.0f, 100.0f), 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        vehicleList.clear();
        vehicleAt(c.vehiclePosition, Ogre::Vector3::ZERO, c.vehiclePosition.x < 90.0f ? 30.0f : 2.0f);
        Fighter* soldier = soldierAt(start);
        soldier->setVehicleContactFactor(c.exitFactor);
        collide(soldier, nullptr, 0);
        const float push = (soldier->getPosition() - start).length();
        EXPECT_LE(push, c.maxPush + 1e-5f) << c.exitFactor;
        EXPECT_GE(push, c.minPush - 1e-5f) << c.exitFactor;
    }

    // Still: cover. Fast: run over, unless contacts are not told.
    vehicleList.clear();
    Vehicle* still = vehicleAt(Ogre::Vector3(100.0f, 0.0f, 100.0f), Ogre::Vector3::ZERO);
    Fighter* soldier = soldierAt(start);
    collide(soldier, nullptr, 0);
    EXPECT_EQ(soldier->getCoverObject(), still->getCollisionObject());
    EXPECT_TRUE(kit.interaction->calls.empty());
    TestSupport::VehicleKit::setVelocity(*still, Ogre::Vector3(0.5f, 0.0f, 0.0f));
    // The recorded calls are not cleared between passes, so the silent pass has to run before the
    // one that is told.
    collide(soldierAt(start), nullptr, 0, false);
    EXPECT_TRUE(kit.interaction->calls.empty());
    collide(soldierAt(start), nullptr, 0);
    EXPECT_EQ(kit.interaction->calls, (std::vector<std::string>{"runOverCharacter"}));
}

}  // namespace
