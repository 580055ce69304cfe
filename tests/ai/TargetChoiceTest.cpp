#include "ai/Sight.h"
#include "ai/VehicleTask.h"
#include "config/CharacterAiSpec.h"
#include "definitions/VehicleSlot.h"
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
    TargetChoiceTest() {
        kit.addFaction(1);
        kit.game.setDayAngle(Ogre::Math::PI);
        block = kit.game.getBlockAt(OBSERVER);
    }
    ~TargetChoiceTest() override {
        for (WorldBlock* each : kit.game.getWorldBlocks())
            each->clearStaticContent();
    }

    Fighter* enemyAt(const Ogre::Vector3& offset) {
        Person* person = kit.makePerson();
        person->setFactionId(1);
        Fighter* enemy = kit.makeSoldier(person);
        enemy->setPosition(OBSERVER + offset);
        kit.game.getBlockAt(OBSERVER + offset)->addCharacter(enemy);
        return enemy;
    }
    // A box 6 wide, 0.5 deep and 5 tall standing on the ground point,
    // across the line of sight along x.
    StaticObject* wallAt(const Ogre::Vector3& offset) {
        objects.emplace_back(new StaticObject(&kit.game));
        StaticObject* box = objects.back().get();
        box->setShapeType(StaticObject::SHAPE_BOX);
        box->setLocalBox(Ogre::AxisAlignedBox(-0.25f, -2.5f, -3.0f, 0.25f, 2.5f, 3.0f));
        Ogre::Matrix4 transform;
        transform.makeTrans(OBSERVER + offset + Ogre::Vector3(0.0f, 2.5f, 0.0f));
        box->setTransform(transform, false);
        kit.game.getBlockAt(OBSERVER + offset)->addStaticObject(box);
        return box;
    }
    Character* choose(float sightRange, float factor, const Ogre::Vector3* squadTarget = nullptr,
                      float turretCosine = -1.0f, VehicleTask* task = nullptr) {
        return kit.game.chooseEnemyTarget(OBSERVER, Ogre::Vector3::UNIT_X, sightRange, nullptr, parameters, factor,
                                          false, 1.7f, squadTarget, nullptr, block, 0, false, turretCosine, task);
    }

    const Ogre::Vector3 OBSERVER{725.0f, 0.0f, 725.0f};
    SoldierKit kit{1500.0f};
    CharacterAiSpec parameters;
    WorldBlock* block = nullptr;
    std::vector<std::unique_ptr<StaticObject>> objects;
};

TEST_F(TargetChoiceTest, NearerEnemiesAndThoseNearTheSquadTargetScoreHigher) {
    // Sight range 50 and factor 1.2 give a max range of 48: with no squad
    // bonus an enemy scores 1 - d / 48, below the 0.01 needed beyond 47.52.
    const Ogre::Vector3 farAway = OBSERVER + Ogre::Vector3(0, 0, 500);
    Fighter* far = enemyAt(Ogre::Vector3(47.6f, 0, 0));
    EXPECT_EQ(choose(50.0f, 1.2f, &farAway), nullptr);
    EXPECT_EQ(choose(50.0f, 1.2f), far);
    far->setPosition(OBSERVER + Ogre::Vector3(47.4f, 0, 0));
    EXPECT_EQ(choose(50.0f, 1.2f, &farAway), far);

    // The squad bonus: 1 on the target, 0 from 10 away (|dx| + |dz|).
    Fighter* near = enemyAt(Ogre::Vector3(10, 0, 0));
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
    EXPECT_EQ(choose(50.0f, 1.0f), outside);
}

TEST_F(TargetChoiceTest, ASeatOrTurretTheVehicleLacksHasNoTarget) {
    enemyAt(Ogre::Vector3(10, 0, 0));
    VehicleKit vehicles;
    VehicleSlot gunner;
    gunner.type = VehicleSlot::GUNNER;
    gunner.turrets = {2};
    Vehicle& vehicle = vehicles.spawn(&kit.game, vehicles.defineWithSeats({VehicleSlot(), gunner}), OBSERVER);
    for (int32_t seat : {1, 2, -1}) {
        EXPECT_EQ(kit.game.chooseTurretTarget(0, block, &vehicle, seat, 50.0f, parameters), nullptr);
        EXPECT_EQ(kit.game.chooseTurretAimPoint(0, block, &vehicle, seat, 50.0f, parameters, nullptr),
                  Ogre::Vector3::NEGATIVE_UNIT_X);
    }
}

TEST_F(TargetChoiceTest, CoverCandidatesLieWithinThirtyOfThePoint) {
    StaticObject* inside = wallAt(Ogre::Vector3(19.9f, 0, 10));
    StaticObject* outside = wallAt(Ogre::Vector3(-20, 0, -10));
    StaticObject* broken = wallAt(Ogre::Vector3(5, 0, 0));
    broken->setIntact(false);
    StaticObject* unusable = wallAt(Ogre::Vector3(0, 0, 5));
    unusable->setUsableForCover(false);
    std::vector<StaticObject*> candidates{outside};
    kit.game.collectCoverCandidates(block, OBSERVER, candidates, 0.0f, nullptr, false);
    EXPECT_EQ(candidates, (std::vector<StaticObject*>{outside, inside}));
    candidates.clear();
    kit.game.collectCoverCandidates(block, OBSERVER, candidates, 0.5f, nullptr, false);
    EXPECT_EQ(candidates, (std::vector<StaticObject*>{inside, outside}));
}

}  // namespace
