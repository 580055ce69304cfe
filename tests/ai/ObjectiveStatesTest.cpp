#include "ai/FighterAi.h"
#include "ai/states/Idling.h"
#include "ai/states/MedicStates.h"
#include "ai/states/MovingStates.h"
#include "ai/states/ObjectiveStates.h"
#include "ai/steering/MoveTarget.h"
#include "config/CharacterAiSpec.h"
#include "definitions/Capacity.h"
#include "definitions/GrenadeSpec.h"
#include "factions/TeamInfo.h"
#include "items/ItemSlot.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/AiKit.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/VectorExpect.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"

#include <OgreMatrix4.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace FighterAiStates;
using TestSupport::AI_STEP;
using TestSupport::AiKit;
using TestSupport::ParentState;
using TestSupport::SPOT;

namespace {

const int32_t GUARDING_STATE_FLAG = 12;
// The middle of the world, so that every guard spot lies on it.
const Ogre::Vector3 MIDDLE(150.0f, 0.0f, 150.0f);

// An AI leader at the spot with a squad of plain soldiers. With dry land
// the ground lies at 5, above the water; otherwise every spot is under it.
struct LeaderScene {
    LeaderScene(AiKit& kit, int32_t members, bool dryLand) : kit(kit), parent(&kit.game) {
        if (dryLand)
            GameTestAccess::buildFlatGrid(kit.game, 300.0f, 5.0f);
        ai = kit.makeAiSoldier();
        soldier = ai->getCharacter();
        soldier->setPosition(SPOT);
        squad = kit.game.getRegistry().getOrCreateTeamInfo(soldier);
        for (int32_t i = 0; i < members; ++i)
            squad->join(kit.makeSoldier());
        soldier->setSquadMemberCount(members);
        ai->setTeamInfo(squad);
    }
    int32_t said(const std::string& phrase) {
        const auto& requests = kit.requests(soldier);
        return int32_t(std::count(requests.begin(), requests.end(), "sayPhrase " + phrase + " 0 -1"));
    }

    AiKit& kit;
    ParentState parent;
    FighterAi* ai = nullptr;
    Character* soldier = nullptr;
    TeamInfo* squad = nullptr;
};

TEST(ExecutingObjective, AnOrderIsWalkedElseASmallSquadGuards) {
    struct Case {
        bool ordered;
        int32_t members;
        const char* expected;
    } cases[] = {{true, 2, "moving"}, {true, 0, "moving"}, {false, 1, "guarding"}, {false, 0, "guarding"},
                 {false, 2, "idling"}};
    for (const Case& c : cases) {
        AiKit kit;
        LeaderScene scene(kit, c.members, true);
        const Ogre::Vector3 target = SPOT + Ogre::Vector3(0.0f, 0.0f, 60.0f);
        if (c.ordered)
            scene.soldier->getPerson()->orderMove(target, Person::ATTACK_ORDER_CLASS);
        ExecutingObjective* objective = scene.parent.addSubState(std::make_unique<ExecutingObjective>(scene.ai));
        scene.parent.changeSubState(objective, AI_STEP, false);
        const State* active = objective->activeSubState();
        const std::string name = active == objective->getMoving()     ? "moving"
                                 : active == objective->getGuarding() ? "guarding"
                                 : active == objective->getIdling()   ? "idling"
                                                                      : "other";
        EXPECT_EQ(name, c.expected) << c.ordered << " " << c.members;
        if (c.ordered) {
            TestSupport::expectClose(scene.ai->getMoveTarget()->getTarget(), target);
            EXPECT_EQ(scene.said("Move out"), c.members > 0 ? 1 : 0);
        } else {
            // The guard's centre is where the leader stands.
            TestSupport::expectClose(objective->getGuarding()->getCentre(), SPOT);
        }
    }
}

// 3 of 8 is below half: a crate 19 away (|dx| + |dz|) in his block is
// fetched at the next supplies check; with 4 he stays. Holding half again
// ends the fetching.
TEST(ExecutingObjective, ALeaderShortOfGrenadesFetchesThemFromANearCrate) {
    for (int32_t amount : {3, 4}) {
        AiKit kit;
        LeaderScene scene(kit, 2, true);
        kit.giveGrenades(scene.soldier, amount, 8);
        StaticObject crate(&kit.game);
        Ogre::Matrix4 transform;
        const Ogre::Vector3 at = SPOT + Ogre::Vector3(10.0f, 0.0f, 9.0f);
        transform.makeTrans(at);
        crate.setTransform(transform, false);
        crate.setSupplyCrate(true);
        scene.soldier->getWorldBlock()->addStaticObject(&crate);
        ExecutingObjective* objective = scene.parent.addSubState(std::make_unique<ExecutingObjective>(scene.ai));
        scene.parent.changeSubState(objective, AI_STEP, false);
        ASSERT_EQ(objective->activeSubState() == objective->getGatheringSupplies(), amount == 3) << amount;
        if (amount != 3)
            continue;
        TestSupport::expectClose(scene.ai->getMoveTarget()->getTarget(), crate.getPosition());
        scene.parent.changeSubState(objective, AI_STEP, false);
        EXPECT_EQ(objective->activeSubState(), objective->getGatheringSupplies());
        scene.soldier->getPerson()->setGrenadeAmount(4);
        scene.parent.changeSubState(objective, AI_STEP, false);
        EXPECT_NE(objective->activeSubState(), objective->getGatheringSupplies());
    }
}

// With two steps a round is: out 15 to 45 from the centre, to the side by
// as much again, back to the centre; then out again.
TEST(Guarding, ARoundGoesOutSidewaysAndBack) {
    AiKit kit;
    LeaderScene scene(kit, 0, true);
    Guarding* guarding = scene.parent.addSubState(std::make_unique<Guarding>(scene.ai));
    const Ogre::Vector3 centre = MIDDLE + Ogre::Vector3(0.0f, 7.0f, 0.0f);
    guarding->setCentre(centre);
    scene.parent.changeSubState(guarding, AI_STEP, false);
    EXPECT_TRUE(scene.soldier->isStateFlagSet(GUARDING_STATE_FLAG));
    EXPECT_FALSE(scene.ai->getMoveTarget()->isActive());
    const SteeringBehaviours::MoveTarget* moveTarget = scene.ai->getMoveTarget();
    const Ogre::Vector3 ground(centre.x, 0.0f, centre.z);
    for (int round = 0; round < 2; ++round) {
        guarding->chooseNextSpot();
        const Ogre::Vector3 out = guarding->getSpot();
        EXPECT_GE(out.distance(ground), 15.0f);
        EXPECT_LT(out.distance(ground), 45.0f);
        EXPECT_FLOAT_EQ(moveTarget->getArrivalDistance(), 5.0f);
        TestSupport::expectClose(moveTarget->getTarget(), out);
        EXPECT_EQ(guarding->getStep(), 1);

        guarding->chooseNextSpot();
        const Ogre::Vector3 side = guarding->getSpot() - out;
        EXPECT_GE(side.length(), 15.0f - 1e-3f);
        EXPECT_LT(side.length(), 45.0f);
        // A quarter turn from the way out, tipped by 45 degrees.
        const Ogre::Vector3 way = (out - ground).normalisedCopy();
        EXPECT_NEAR(std::fabs(side.normalisedCopy().dotProduct(way)), 0.0f, 0.7072f);
        EXPECT_EQ(guarding->getStep(), 2);

        guarding->chooseNextSpot();
        TestSupport::expectClose(guarding->getSpot(), ground);
        EXPECT_FLOAT_EQ(moveTarget->getArrivalDistance(), 7.0f);
        EXPECT_EQ(guarding->getStep(), 0);
    }
    scene.parent.changeSubState(nullptr, AI_STEP, false);
    EXPECT_FALSE(scene.soldier->isStateFlagSet(GUARDING_STATE_FLAG));
    EXPECT_FALSE(scene.ai->getMoveTarget()->isActive());
}

// On flat ground under the water level every spot is wet.
TEST(Guarding, AFirstSpotUnderWaterEndsTheGuard) {
    AiKit kit;
    LeaderScene scene(kit, 0, false);
    Guarding* guarding = scene.parent.addSubState(std::make_unique<Guarding>(scene.ai));
    guarding->setCentre(SPOT);
    scene.parent.changeSubState(guarding, AI_STEP, false);
    guarding->chooseNextSpot();
    EXPECT_EQ(guarding->status(), State::ENDED);
    EXPECT_FALSE(scene.ai->getMoveTarget()->isActive());
}

// Toward the alarm the first spot lies 30 ahead; the first free slot within
// 5 of it (|dx| + |dz|) replaces it and is walked to 2.0.
TEST(Guarding, AFreeSlotNearASpotIsTakenInstead) {
    AiKit kit;
    kit.aiSpec(0).GUARD_RANGE_FROM_LEADER_MARGIN = 0.0f;
    LeaderScene scene(kit, 0, true);
    const Ogre::Vector3 planned = SPOT + Ogre::Vector3(0.0f, 0.0f, 30.0f);
    struct Slot {
        Ogre::Vector3 offset;
        bool occupied;
    } slots[] = {{{2.6f, 0.0f, 2.5f}, false}, {{0.0f, 0.0f, 1.0f}, true}, {{2.45f, 1.0f, -2.45f}, false},
                 {{0.0f, 0.0f, 0.5f}, false}};
    for (const Slot& s : slots) {
        PositionSlot slot;
        slot.position = planned + s.offset;
        slot.occupant = s.occupied ? scene.soldier : nullptr;
        scene.squad->getPositionSlots().push_back(slot);
    }
    scene.ai->setAlarmPosition(SPOT + Ogre::Vector3(0.0f, 0.0f, 100.0f));
    Guarding* guarding = scene.parent.addSubState(std::make_unique<Guarding>(scene.ai));
    guarding->setCentre(SPOT);
    scene.parent.changeSubState(guarding, AI_STEP, false);
    guarding->chooseNextSpot();
    TestSupport::expectClose(guarding->getSpot(), planned + Ogre::Vector3(2.45f, 1.0f, -2.45f));
    EXPECT_FLOAT_EQ(scene.ai->getMoveTarget()->getArrivalDistance(), 2.0f);
    // The sideways leg forgets the alarm.
    EXPECT_TRUE(scene.ai->hasAlarmPosition());
    guarding->chooseNextSpot();
    EXPECT_FALSE(scene.ai->hasAlarmPosition());
}

// The guard walks (run released), waits, and says his line once per wait,
// GUARDING_COMMENT_BEFORE_PROCEED_TIME before walking on, but not at the
// centre.
TEST(Guarding, AllQuietIsSaidOncePerWaitAwayFromTheCentre) {
    AiKit kit;
    LeaderScene scene(kit, 0, true);
    Guarding* guarding = scene.parent.addSubState(std::make_unique<Guarding>(scene.ai));
    guarding->setCentre(MIDDLE);
    SteeringBehaviours::MoveTarget* moveTarget = scene.ai->getMoveTarget();
    const float comment = kit.aiSpec(0).GUARDING_COMMENT_BEFORE_PROCEED_TIME;
    int32_t waitsAway = 0;
    int32_t saidAt = 0;
    for (int step = 0; step < 2000; ++step) {
        const int32_t before = scene.said("All quiet here");
        const int32_t spotStep = guarding->getStep();
        scene.parent.changeSubState(guarding, AI_STEP, false);
        if (scene.said("All quiet here") > before) {
            ++saidAt;
            EXPECT_GT(spotStep, 0);
            EXPECT_LE(guarding->getWaitTimer(), comment);
            EXPECT_GT(guarding->getWaitTimer(), comment - AI_STEP - 1e-4f);
        }
        if (moveTarget->isActive()) {
            // The walk takes no time here: he is there at once.
            if (guarding->getStep() > 0)
                ++waitsAway;
            EXPECT_FALSE(scene.soldier->isRunPressed());
            scene.soldier->setPosition(moveTarget->getTarget());
            moveTarget->compute(AI_STEP);
        }
    }
    EXPECT_GE(waitsAway, 4);
    // Every wait away from the centre but a last one still running.
    EXPECT_GE(saidAt, waitsAway - 1);
    EXPECT_LE(saidAt, waitsAway);
}

}  // namespace
