#include "ai/AiChecks.h"
#include "ai/FighterAi.h"
#include "ai/states/MovingStates.h"
#include "ai/states/ShieldingStates.h"
#include "ai/states/VehicleStates.h"
#include "ai/states/WaitingForTime.h"
#include "ai/steering/MoveTarget.h"
#include "config/CharacterAiSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/TeamInfo.h"
#include "items/Weapon.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/AiKit.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <gtest/gtest.h>

#include <OgreMatrix4.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace FighterAiStates;
using TestSupport::AI_STEP;
using TestSupport::AiKit;
using TestSupport::ParentState;
using TestSupport::SPOT;

namespace {

// An AI soldier of faction 0 at the spot leading his own squad, carrying a
// special secondary weapon in hand.
struct SpecialWeaponScene {
    SpecialWeaponScene(AiKit& kit, bool shield) : kit(kit), parent(&kit.game) {
        ai = kit.makeAiSoldier();
        soldier = ai->getCharacter();
        soldier->setPosition(SPOT);
        kit.game.getBlockGrid().getBlockAt(SPOT)->addCharacter(soldier);
        ai->setTeamInfo(kit.game.getRegistry().getOrCreateTeamInfo(soldier));
        WeaponSpec* spec = kit.addWeapon(shield ? "shield" : "cover");
        if (shield)
            spec->shields.emplace_back();
        else
            spec->deployment = true;
        Weapon* weapon = kit.makeWeapon(spec);
        soldier->setSecondaryWeapon(weapon);
        soldier->setCurrentWeapon(weapon);
        soldier->getPerson()->setSecondaryWeapon(spec->index);
        soldier->getPerson()->setSecondaryWeaponAmount(2);
    }
    ~SpecialWeaponScene() {
        for (WorldBlock* block : kit.game.getBlockGrid().getWorldBlocks())
            block->clearStaticContent();
    }
    Fighter* enemyAt(const Ogre::Vector3& at) {
        Person* person = kit.makePerson();
        person->setFactionId(1);
        Fighter* enemy = kit.makeSoldier(person);
        enemy->setPosition(at);
        return enemy;
    }
    // A colliding crate 1 wide standing at the point.
    void crateAt(const Ogre::Vector3& at) {
        objects.emplace_back(new StaticObject(&kit.game));
        StaticObject* crate = objects.back().get();
        crate->setShapeType(StaticObject::SHAPE_BOX);
        crate->setLocalBox(Ogre::AxisAlignedBox(-0.5f, 0.0f, -0.5f, 0.5f, 1.0f, 0.5f));
        Ogre::Matrix4 transform;
        transform.makeTrans(at);
        crate->setTransform(transform, false);
        crate->setPosition(at);
        kit.game.getBlockGrid().getBlockAt(at)->addStaticObject(crate);
    }
    template <class T>
    T* state() {
        return parent.addSubState(std::make_unique<T>(ai));
    }

    AiKit& kit;
    ParentState parent;
    FighterAi* ai = nullptr;
    Character* soldier = nullptr;
    std::vector<std::unique_ptr<StaticObject>> objects;
};

// Cover goes up only against a threat 18 or more away, in an area (the
// square around the midpoint) with fewer objects per square unit than the
// limit, and only within the pick attempts.
TEST(DeployPosition, FarThreatsUncrowdedAreasAndAttemptsDecide) {
    struct Case {
        float distance;
        int32_t crates;
        int32_t attempts;
        bool found;
    } cases[] = {{17.0f, 0, 2, false}, {20.0f, 8, 2, false}, {20.0f, 7, 2, true}, {20.0f, 0, 0, false}};
    for (const Case& c : cases) {
        AiKit kit;
        SpecialWeaponScene scene(kit, false);
        kit.aiSpec().MAX_OBJECTS_PER_SQM_TO_CONSIDER_DEPLOYMENT = 0.08f;
        kit.aiSpec().DEPLOYMENT_MAX_POSITION_PICK_ATTEMPTS = c.attempts;
        // In the far half of the area, away from the soldier's pick window.
        for (int32_t i = 0; i < c.crates; ++i)
            scene.crateAt(SPOT + Ogre::Vector3(16.0f + float(i % 3), 0.0f, float(i) - 4.0f));
        Ogre::Vector3 spot = SPOT;
        EXPECT_EQ(scene.ai->findDeployPosition(1.0f, SPOT + Ogre::Vector3(c.distance, 0.0f, 0.0f), spot), c.found)
            << c.distance << " " << c.crates << " " << c.attempts;
        if (!c.found)
            continue;
        // The window covers 0.4 of the 20 by 20 area at the soldier's end.
        EXPECT_GE(spot.x, SPOT.x);
        EXPECT_LE(spot.x, SPOT.x + 8.0f);
        EXPECT_GE(spot.z, SPOT.z - 4.0f);
        EXPECT_LE(spot.z, SPOT.z + 4.0f);
        EXPECT_EQ(spot.y, 0.0f);
    }
}

TEST(DeployPosition, ThePickWindowSitsWhereTheSoldierStandsInTheArea) {
    const Ogre::AxisAlignedBox area(35.0f, 0.0f, 45.0f, 55.0f, 1000.0f, 65.0f);
    struct Case {
        Ogre::Vector3 soldier;
        Ogre::Vector3 low;
        Ogre::Vector3 high;
    } cases[] = {
        {Ogre::Vector3(35.0f, 0.0f, 45.0f), Ogre::Vector3(35.0f, 0.0f, 45.0f), Ogre::Vector3(43.0f, 1000.0f, 53.0f)},
        {Ogre::Vector3(55.0f, 0.0f, 65.0f), Ogre::Vector3(47.0f, 0.0f, 57.0f), Ogre::Vector3(55.0f, 1000.0f, 65.0f)},
        {Ogre::Vector3(45.0f, 0.0f, 20.0f), Ogre::Vector3(41.0f, 0.0f, 45.0f), Ogre::Vector3(49.0f, 1000.0f, 53.0f)},
    };
    for (const Case& c : cases) {
        const Ogre::AxisAlignedBox window = deployPickWindow(c.soldier, area, 0.4f);
        EXPECT_TRUE(window.getMinimum().positionEquals(c.low, 1e-4f)) << window.getMinimum();
        EXPECT_TRUE(window.getMaximum().positionEquals(c.high, 1e-4f)) << window.getMaximum();
    }
}

// From 9 away the carrier walks 1 along the threat line (to the keep-off
// distance of 8) and 1 to 6 aside; from 8 he only steps aside.
TEST(Shielding, MovesNoNearerThanTheKeepOffDistance) {
    for (float distance : {9.0f, 8.0f, 6.0f}) {
        AiKit kit;
        SpecialWeaponScene scene(kit, true);
        // Beyond the walk's arrival distance of 2, so that the walk starts.
        kit.aiSpec().SHIELDING_MIN_DISTANCE_TO_SIDESTEP = 3.0f;
        Fighter* enemy = scene.enemyAt(SPOT + Ogre::Vector3(distance, 0.0f, 0.0f));
        Shielding* shielding = scene.state<Shielding>();
        shielding->setTarget(enemy);
        scene.parent.changeSubState(shielding, AI_STEP, false);
        const auto& requests = kit.requests(scene.soldier);
        EXPECT_NE(std::find(requests.begin(), requests.end(), "sayPhrase Shield up 0 -1"), requests.end());
        ASSERT_EQ(shielding->activeSubState(), shielding->getMoving());
        const Ogre::Vector3 step = shielding->getMoving()->getTarget() - SPOT;
        EXPECT_NEAR(step.x, distance > 8.0f ? distance - 8.0f : 0.0f, 1e-4f) << distance;
        EXPECT_GE(std::fabs(step.z), 3.0f);
        EXPECT_LE(std::fabs(step.z), 6.0f);
    }
}

// After a move he pauses 7 s; a new enemy interrupts a walk; without any
// threat he gives up 2 s later.
TEST(Shielding, PausesAfterMovesAndStopsOnceTheThreatIsGone) {
    AiKit kit;
    SpecialWeaponScene scene(kit, true);
    kit.aiSpec().SHIELDING_MIN_DISTANCE_TO_SIDESTEP = 3.0f;
    Fighter* enemy = scene.enemyAt(SPOT + Ogre::Vector3(15.0f, 0.0f, 0.0f));
    Shielding* shielding = scene.state<Shielding>();
    shielding->setTarget(enemy);
    scene.parent.changeSubState(shielding, AI_STEP, false);
    ASSERT_EQ(shielding->activeSubState(), shielding->getMoving());
    shielding->setTarget(scene.enemyAt(SPOT + Ogre::Vector3(0.0f, 0.0f, 15.0f)));
    EXPECT_EQ(shielding->activeSubState(), shielding->getIdling());
    scene.parent.changeSubState(shielding, AI_STEP, false);
    ASSERT_EQ(shielding->activeSubState(), shielding->getMoving());
    EXPECT_GT(shielding->getMoving()->getTarget().z, SPOT.z);

    // Arrived: the move target lets go.
    scene.ai->getMoveTarget()->reset();
    scene.parent.changeSubState(shielding, AI_STEP, false);
    ASSERT_EQ(shielding->activeSubState(), shielding->getWaiting());
    EXPECT_FLOAT_EQ(shielding->getWaiting()->getDuration(), 7.0f);

    shielding->setTarget(nullptr);
    scene.ai->clearAlarmPosition();
    // A pause under way ends the state when it runs out.
    int32_t pause = 0;
    while (scene.parent.activeSubState() && pause < 100) {
        scene.parent.changeSubState(shielding, AI_STEP, false);
        ++pause;
    }
    EXPECT_EQ(pause, 77);
    EXPECT_EQ(kit.requests(scene.soldier).back(), "selectPrimaryWeapon 1");
    // Entered without any threat it waits 2 s.
    int32_t steps = 0;
    do {
        scene.parent.changeSubState(shielding, AI_STEP, false);
        ++steps;
    } while (scene.parent.activeSubState() && steps < 40);
    EXPECT_EQ(steps, 23);
    EXPECT_EQ(kit.requests(scene.soldier).back(), "selectPrimaryWeapon 1");
}

// The deploy presses fire until the use action has run, the item count has
// dropped or the placement was refused.
TEST(DoingDeploy, EndsWhenPlacedRefusedOrDone) {
    for (int32_t ending : {0, 1, 2}) {
        AiKit kit;
        SpecialWeaponScene scene(kit, false);
        DoingDeploy* deploy = scene.state<DoingDeploy>();
        deploy->setAimPoint(SPOT + Ogre::Vector3(20.0f, 0.0f, 0.0f));
        scene.parent.changeSubState(deploy, AI_STEP, false);
        EXPECT_EQ(kit.requests(scene.soldier).back(), "fire 1 55 0 45");
        ASSERT_EQ(scene.parent.activeSubState(), deploy);
        if (ending == 0) {
            scene.ai->setDeployBlocked(true);
        } else if (ending == 1) {
            scene.soldier->getPerson()->setSecondaryWeaponAmount(1);
        } else {
            scene.soldier->setStateFlag(18, true);
            scene.parent.changeSubState(deploy, AI_STEP, false);
            ASSERT_EQ(scene.parent.activeSubState(), deploy);
            scene.soldier->setStateFlag(18, false);
        }
        scene.parent.changeSubState(deploy, AI_STEP, false);
        EXPECT_EQ(scene.parent.activeSubState(), nullptr) << ending;
        EXPECT_EQ(kit.requests(scene.soldier).back(), "fire 0 0 0 0");
    }
}

// The soldier takes his cover in hand and runs to the spot; there he presses
// fire at the threat until the cover is placed, waits 1.5 s and is done.
TEST(Deploying, RunsToTheSpotPlacesTheCoverAndWaits) {
    AiKit kit;
    SpecialWeaponScene scene(kit, false);
    Deploying* deploying = scene.state<Deploying>();
    const Ogre::Vector3 spot = SPOT + Ogre::Vector3(6.0f, 0.0f, 0.0f);
    deploying->setDeploySpot(spot);
    deploying->setAimPoint(SPOT + Ogre::Vector3(20.0f, 0.0f, 0.0f));
    const auto step = [&scene, deploying]() { scene.parent.changeSubState(deploying, AI_STEP, false); };
    step();
    const auto& requests = kit.requests(scene.soldier);
    EXPECT_NE(std::find(requests.begin(), requests.end(), "selectPrimaryWeapon 0"), requests.end());
    ASSERT_EQ(deploying->activeSubState(), deploying->getMoving());
    EXPECT_EQ(deploying->getMoving()->getTarget(), spot);
    EXPECT_TRUE(deploying->getMoving()->getRun());
    step();
    ASSERT_EQ(deploying->activeSubState(), deploying->getMoving());

    // Within the arrival distance of 2 the move target lets go.
    scene.soldier->setPosition(spot - Ogre::Vector3(1.5f, 0.0f, 0.0f));
    scene.ai->getMoveTarget()->compute(AI_STEP);
    step();
    ASSERT_EQ(deploying->activeSubState(), deploying->getDoingDeploy());
    EXPECT_EQ(requests.back(), "fire 1 55 0 45");

    scene.soldier->getPerson()->setSecondaryWeaponAmount(1);
    step();
    ASSERT_EQ(deploying->activeSubState(), deploying->getWaiting());
    EXPECT_FLOAT_EQ(deploying->getWaiting()->getDuration(), 1.5f);
    int32_t steps = 0;
    while (scene.parent.activeSubState() && steps < 40) {
        step();
        ++steps;
    }
    EXPECT_NEAR(float(steps) * AI_STEP, 1.5f, AI_STEP);
    EXPECT_EQ(requests.back(), "selectPrimaryWeapon 1");
}

// With something else in hand he waits for the cover without asking twice;
// with none left he is done at once.
TEST(Deploying, WaitsForTheCoverInHandAndEndsWithoutAny) {
    for (int32_t amount : {2, 0}) {
        AiKit kit;
        SpecialWeaponScene scene(kit, false);
        Weapon* rifle = kit.makeWeapon(kit.addWeapon("rifle"));
        scene.soldier->setPrimaryWeapon(rifle);
        scene.soldier->setCurrentWeapon(nullptr);
        scene.soldier->setCurrentWeapon(rifle);
        scene.soldier->getPerson()->setSecondaryWeaponAmount(amount);
        Deploying* deploying = scene.state<Deploying>();
        deploying->setDeploySpot(SPOT + Ogre::Vector3(6.0f, 0.0f, 0.0f));
        scene.parent.changeSubState(deploying, AI_STEP, false);
        scene.parent.changeSubState(deploying, AI_STEP, false);
        if (amount == 0) {
            EXPECT_EQ(scene.parent.activeSubState(), nullptr);
            continue;
        }
        EXPECT_EQ(deploying->activeSubState(), deploying->getIdling());
        const auto& requests = kit.requests(scene.soldier);
        EXPECT_EQ(std::count(requests.begin(), requests.end(), "selectPrimaryWeapon 0"), 1);
    }
}

// The weapon is asked for only when it is not in hand and no change is
// running or waiting.
TEST(SelectWeapon, AsksOnlyWhenNoChangeIsUnderWayOrWaiting) {
    struct Case {
        bool holdsPrimary;
        bool primary;  // the one asked for
        const char* situation;  // "", "changing" or "waiting"
        const char* expected;   // "" for none
    } cases[] = {
        {true, false, "", "selectPrimaryWeapon 0"},
        {false, true, "", "selectPrimaryWeapon 1"},
        {false, false, "", ""},
        {true, true, "", ""},
        {true, false, "changing", ""},
        {true, false, "waiting", ""},
    };
    for (const Case& c : cases) {
        AiKit kit;
        SpecialWeaponScene scene(kit, true);
        Weapon* shield = scene.soldier->getSecondaryWeapon();
        Weapon* rifle = kit.makeWeapon(kit.addWeapon("rifle"));
        scene.soldier->setPrimaryWeapon(rifle);
        scene.soldier->setCurrentWeapon(nullptr);
        scene.soldier->setCurrentWeapon(c.holdsPrimary ? rifle : shield);
        scene.soldier->selectPrimaryWeapon(c.holdsPrimary);
        const std::string situation = c.situation;
        if (situation == "changing")
            scene.soldier->setStateFlag(9, true);
        else if (situation == "waiting")
            scene.soldier->selectPrimaryWeapon(!c.holdsPrimary);
        const size_t before = kit.requests(scene.soldier).size();
        scene.ai->selectWeapon(c.primary);
        const auto& requests = kit.requests(scene.soldier);
        const std::string expected = c.expected;
        ASSERT_EQ(requests.size(), before + (expected.empty() ? 0 : 1)) << c.holdsPrimary << c.primary << situation;
        if (!expected.empty()) {
            EXPECT_EQ(requests.back(), expected);
        }
    }
}

}  // namespace
