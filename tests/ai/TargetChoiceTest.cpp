/*
 * Checks how the game picks an enemy for an observer, what aim points it hands to a gun and which
 * cover objects it collects round a point. The fixture registers enemies and walls with the grid
 * block beneath them, at offsets from one fixed observer, and choose() runs the search from there.
 * Expected results follow from distance, squad target, turret cone and walls in the way. The tests
 * of scattered points seed the random generator first, so that their draws repeat.
 */
#include "ai/Sight.h"
#include "ai/VehicleTask.h"
#include "config/CharacterAiSpec.h"
#include "core/RandomGenerator.h"
#include "definitions/VehicleSlot.h"
#include "factions/GovernArea.h"
#include "items/Vehicle.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/VehicleKit.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"

#include <OgreMatrix4.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

using TestSupport::SoldierKit;
using TestSupport::VehicleKit;

namespace {

// Blocks 50 wide, so that the 5 by 5 blocks around the observer's reach
// beyond the longest sight. The observer of faction 0 looks along +x in
// full daylight.
class TargetChoiceTest : public ::testing::Test {
protected:
    // OBSERVER is declared before the kit and the block pointer, so it already holds its value
    // when this body looks up the block beneath it.
    TargetChoiceTest() {
        kit.addFaction(1);
        kit.game.setDayAngle(Ogre::Math::PI);
        block = kit.game.getBlockGrid().getBlockAt(OBSERVER);
    }
    // The blocks keep raw pointers to the walls. The objects vector is declared after the kit and
    // so is destroyed before it, which means the grid has to let go of the walls here, while they
    // still exist.
    ~TargetChoiceTest() override {
        for (WorldBlock* each : kit.game.getBlockGrid().getWorldBlocks())
            each->clearStaticContent();
    }

    // Position and block membership are set separately. A test that moves an enemy later with
    // setPosition() has to stay within the same block, as the step from 47.6 to 47.4 does, or
    // register it anew.
    Fighter* enemyAt(const Ogre::Vector3& offset) {
        Person* person = kit.makePerson();
        person->setFactionId(1);
        Fighter* enemy = kit.makeSoldier(person);
        enemy->setPosition(OBSERVER + offset);
        kit.game.getBlockGrid().getBlockAt(OBSERVER + offset)->addCharacter(enemy);
        return enemy;
    }
    // A box 6 wide, 0.5 deep and 5 tall standing on the ground point,
    // across the line of sight along x.
    StaticObject* wallAt(const Ogre::Vector3& offset) {
        objects.emplace_back(new StaticObject(&kit.game));
        StaticObject* box = objects.back().get();
        box->setShapeType(StaticObject::SHAPE_BOX);
        // The box is centred on its own origin, 2.5 up and 2.5 down, so the transform below lifts
        // it by 2.5 to put its foot on the ground point.
        box->setLocalBox(Ogre::AxisAlignedBox(-0.25f, -2.5f, -3.0f, 0.25f, 2.5f, 3.0f));
        Ogre::Matrix4 transform;
        transform.makeTrans(OBSERVER + offset + Ogre::Vector3(0.0f, 2.5f, 0.0f));
        box->setTransform(transform, false);
        kit.game.getBlockGrid().getBlockAt(OBSERVER + offset)->addStaticObject(box);
        return box;
    }
    // As a turret limit the default cosine of -1 shuts out no direction, since two unit vectors
    // cannot have a smaller dot product.
    Character* choose(float sightRange, float factor, const Ogre::Vector3* squadTarget = nullptr,
                      float turretCosine = -1.0f, VehicleTask* task = nullptr) {
        return kit.game.chooseEnemyTarget(OBSERVER, Ogre::Vector3::UNIT_X, sightRange, nullptr, parameters, factor,
                                          false, 1.7f, squadTarget, nullptr, block, 0, false, turretCosine, task);
    }

    // The middle of the block from 700 to 750. Five blocks each way cover 600 to 850, so the
    // search reaches 125 along either axis, more than the longest sight of 100 used below.
    const Ogre::Vector3 OBSERVER{725.0f, 0.0f, 725.0f};
    SoldierKit kit{1500.0f};
    CharacterAiSpec parameters;
    WorldBlock* block = nullptr;
    // Held by pointer, so that the addresses given to the grid and returned by wallAt() stay valid
    // when the vector grows.
    std::vector<std::unique_ptr<StaticObject>> objects;
};

TEST_F(TargetChoiceTest, NearerEnemiesAndThoseNearTheSquadTargetScoreHigher) {
    // Sight range 50 and factor 1.2 give a max range of 48: with no squad
    // bonus an enemy scores 1 - d / 48, below the 0.01 needed beyond 47.52.
    const Ogre::Vector3 farAway = OBSERVER + Ogre::Vector3(0, 0, 500);
    // Scores 1 - 47.6 / 48 = 0.008, just too little; at 47.4 it is 0.0125 and enough. A null squad
    // target is not the same as one far away: without any, even the enemy at 47.6 is accepted.
    Fighter* far = enemyAt(Ogre::Vector3(47.6f, 0, 0));
    EXPECT_EQ(choose(50.0f, 1.2f, &farAway), nullptr);
    EXPECT_EQ(choose(50.0f, 1.2f), far);
    far->setPosition(OBSERVER + Ogre::Vector3(47.4f, 0, 0));
    EXPECT_EQ(choose(50.0f, 1.2f, &farAway), far);

    // The squad bonus: 1 on the target, 0 from 10 away (|dx| + |dz|).
    Fighter* near = enemyAt(Ogre::Vector3(10, 0, 0));
    // With the bonus the far enemy scores about 1.01 against 1 - 10 / 48 = 0.79 for the near one.
    // Six back and four aside add up to 10, the bonus falls to 0 and the near enemy wins.
    const Ogre::Vector3 onFar = far->getPosition();
    EXPECT_EQ(choose(50.0f, 1.2f, &onFar), far);
    const Ogre::Vector3 besideFar = far->getPosition() + Ogre::Vector3(-6, 0, 4);
    EXPECT_EQ(choose(50.0f, 1.2f, &besideFar), near);
    EXPECT_EQ(choose(50.0f, 1.2f), near);
}

TEST_F(TargetChoiceTest, TiesKeepTheFirstAndCoverHides) {
    Fighter* first = enemyAt(Ogre::Vector3(20, 0, 5));
    Fighter* second = enemyAt(Ogre::Vector3(20, 0, -5));
    // The same block: the one added first comes first.
    EXPECT_EQ(choose(50.0f, 1.0f), first);
    // The wall covers z from 1 to 7. The line to the first enemy passes x = 10 at z = 2.5 and is
    // blocked; the line to the second passes at -2.5 and stays open until the mirrored wall goes
    // up.
    wallAt(Ogre::Vector3(10, 0, 4));
    EXPECT_EQ(choose(50.0f, 1.0f), second);
    wallAt(Ogre::Vector3(10, 0, -4));
    EXPECT_EQ(choose(50.0f, 1.0f), nullptr);
}

TEST_F(TargetChoiceTest, NothingInSightGivesNoTargetAndNoAimPoint) {
    VehicleTask task;
    EXPECT_EQ(choose(50.0f, 1.0f, nullptr, -1.0f, &task), nullptr);
    EXPECT_TRUE(task.seenPositions.empty());
    EXPECT_FLOAT_EQ(task.highDot, 1.0f - 1.9f);
    enemyAt(Ogre::Vector3(-10, 0, 0));
    EXPECT_EQ(choose(50.0f, 1.0f), nullptr);
    // The aim point search has no null to return, so (-1, 0, 0) is its mark for no target.
    EXPECT_EQ(kit.game.chooseAimPoint(OBSERVER, Ogre::Vector3::UNIT_X, 50.0f, nullptr, parameters, 1.0f, false, 1.7f,
                                      nullptr, nullptr, block, 0, false, -1.0f, nullptr),
              Ogre::Vector3::NEGATIVE_UNIT_X);
}

TEST_F(TargetChoiceTest, ATurretSeesOnlyWithinItsRange) {
    // Dot products 0.89 and 0.95 with the rest direction.
    Fighter* outside = enemyAt(Ogre::Vector3(0.89f, 0, 0.456f) * 10.0f);
    EXPECT_EQ(choose(50.0f, 1.0f, nullptr, 0.9f), nullptr);
    Fighter* inside = enemyAt(Ogre::Vector3(0.95f, 0, 0.312f) * 20.0f);
    EXPECT_EQ(choose(50.0f, 1.0f, nullptr, 0.9f), inside);
    // The enemy outside the cone is the nearer one, at 10 against 20, so without the limit it wins
    // again. That shows the cone and not the distance ruled it out above.
    EXPECT_EQ(choose(50.0f, 1.0f), outside);
}

TEST_F(TargetChoiceTest, ASeatOrTurretTheVehicleLacksHasNoTarget) {
    enemyAt(Ogre::Vector3(10, 0, 0));
    VehicleKit vehicles;
    VehicleSlot gunner;
    gunner.type = VehicleSlot::GUNNER;
    gunner.turrets = {2};
    Vehicle& vehicle = vehicles.spawn(&kit.game, vehicles.defineWithSeats({VehicleSlot(), gunner}), OBSERVER);
    // Seat 1 exists but names turret 2, seat 2 lies past the two seats defined and -1 before them.
    // An enemy stands in plain view, so an empty field cannot explain the result.
    for (int32_t seat : {1, 2, -1}) {
        EXPECT_EQ(kit.game.chooseTurretTarget(0, block, &vehicle, seat, 50.0f, parameters), nullptr);
        EXPECT_EQ(kit.game.chooseTurretAimPoint(0, block, &vehicle, seat, 50.0f, parameters, nullptr),
                  Ogre::Vector3::NEGATIVE_UNIT_X);
    }
}

// A gun's search: with fewer than five enemy positions in sight it is given
// aim points towards the nearest foreign base; with five, none.
TEST_F(TargetChoiceTest, FourSeenEnemiesGetAimPointsFiveDoNot) {
    // The observer's block goes to the foreign base 200 ahead, not to the
    // own one 400 behind.
    kit.game.createBase(OBSERVER + Ogre::Vector3(200, 0, 0), Ogre::Vector3(20, 0, 20), "ahead", "ahead", -1, true)
        ->setOwnerId(1);
    kit.game.createBase(OBSERVER + Ogre::Vector3(-400, 0, 0), Ogre::Vector3(20, 0, 20), "home", "home", -1, true)
        ->setOwnerId(0);
    // Has to follow the creation of both bases, since this step gives each block its base.
    kit.game.assignBlocksToBases();
    GameTestAccess::activateBlock(*block);
    const SightParams params = makeSightParams(100.0f, 1.8f, 1.125f);
    std::vector<Ogre::Vector3> enemies;
    for (int i = 0; i < 5; ++i) {
        const Ogre::Vector3 offset(10.0f + float(i), 0.0f, float(i) - 2.0f);
        enemyAt(offset);
        enemies.push_back(OBSERVER + offset);
        if (i < 3)
            continue;
        // Reached with four enemies and again with five; the seed makes both searches draw alike.
        seedRandom(11);
        VehicleTask task;
        // Starts as true so that the change to false shows that the base rule ran.
        task.nearOwnBase = true;
        std::vector<Ogre::Vector3> seen;
        kit.game.findVisibleEnemyPositions(block, 0, OBSERVER, Ogre::Vector3::UNIT_X, seen, params, &task);
        // Stops the test before the iterator arithmetic below could run past the end of a shorter
        // list.
        ASSERT_GE(seen.size(), enemies.size()) << i;
        const std::vector<Ogre::Vector3> first(seen.begin(), seen.begin() + std::ptrdiff_t(enemies.size()));
        EXPECT_EQ(first, enemies) << i;
        if (enemies.size() == 5) {
            EXPECT_EQ(seen.size(), 5u);
            EXPECT_TRUE(task.nearOwnBase) << "the base rule is not reached";
            continue;
        }
        EXPECT_FALSE(task.nearOwnBase);
        // Ten points 20 to 40 ahead and within 30 aside, all in sight.
        EXPECT_EQ(seen.size(), enemies.size() + 10u);
        for (size_t p = enemies.size(); p < seen.size(); ++p) {
            const Ogre::Vector3 offset = seen[p] - OBSERVER;
            EXPECT_TRUE(offset.x >= 19.999f && offset.x <= 40.001f && std::fabs(offset.z) <= 30.001f) << offset;
        }
    }
}

// The points scatter 10 along and 30 across a centre at most 30 ahead, on
// the ground; points off the world are dropped.
TEST_F(TargetChoiceTest, AimPointsCentreAtMostThirtyAhead) {
    struct Case {
        const char* what;
        Ogre::Vector3 origin;
        Ogre::Vector3 direction;
        float distance;
        float centre;
    };
    const Case cases[] = {
        {"distance 100", OBSERVER, Ogre::Vector3::UNIT_X, 100.0f, 30.0f},
        {"distance 12", OBSERVER, Ogre::Vector3::UNIT_X, 12.0f, 12.0f},
        {"along -z", OBSERVER, Ogre::Vector3::NEGATIVE_UNIT_Z, 100.0f, 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seedRandom(5);
        std::vector<Ogre::Vector3> points;
        kit.game.scatterAimPoints(c.origin, c.direction, c.distance, points);
        ASSERT_EQ(points.size(), 10u);
        for (const Ogre::Vector3& point : points) {
            const Ogre::Vector3 offset = point - c.origin;
            const float ahead = offset.dotProduct(c.direction);
            EXPECT_NEAR(ahead, c.centre, 10.001f) << point;
            // For a level direction the y part of the cross product is the sideways distance,
            // whichever axis the direction follows.
            EXPECT_LE(std::fabs(offset.crossProduct(c.direction).y), 30.001f) << point;
            EXPECT_FLOAT_EQ(point.y, 0.0f);
        }
    }

    // Near the edge of the world (1500) half the spread lies beyond it.
    seedRandom(5);
    std::vector<Ogre::Vector3> points;
    // The centre is 1470 + 30 = 1500, so points are drawn from 1490 to 1510. The fixed seed
    // matters: another draw might leave all ten on one side.
    kit.game.scatterAimPoints(Ogre::Vector3(1470.0f, 0.0f, 725.0f), Ogre::Vector3::UNIT_X, 100.0f, points);
    EXPECT_LT(points.size(), 10u);
    EXPECT_GT(points.size(), 0u);
    for (const Ogre::Vector3& point : points)
        EXPECT_LT(point.x, 1500.0f) << point;
}

TEST_F(TargetChoiceTest, CoverCandidatesLieWithinThirtyOfThePoint) {
    // Distance counts as |dx| + |dz|: 29.9 for this wall and exactly 30 for the next. The broken
    // and the unusable one are only 5 away, so their flags alone keep them out.
    StaticObject* inside = wallAt(Ogre::Vector3(19.9f, 0, 10));
    StaticObject* outside = wallAt(Ogre::Vector3(-20, 0, -10));
    StaticObject* broken = wallAt(Ogre::Vector3(5, 0, 0));
    broken->setIntact(false);
    StaticObject* unusable = wallAt(Ogre::Vector3(0, 0, 5));
    unusable->setUsableForCover(false);
    // Starting with an entry shows that new finds are appended behind it and that it is not listed
    // twice.
    std::vector<StaticObject*> candidates{outside};
    kit.game.getBlockGrid().collectCoverCandidates(block, OBSERVER, candidates, 0.0f, nullptr, false);
    EXPECT_EQ(candidates, (std::vector<StaticObject*>{outside, inside}));
    candidates.clear();
    // With 0.5 passed and an empty list, the wall at exactly 30 is taken too.
    kit.game.getBlockGrid().collectCoverCandidates(block, OBSERVER, candidates, 0.5f, nullptr, false);
    EXPECT_EQ(candidates, (std::vector<StaticObject*>{inside, outside}));
}

}  // namespace
