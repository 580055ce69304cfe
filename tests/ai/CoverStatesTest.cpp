#include "ai/FighterAi.h"
#include "ai/states/CoverStates.h"
#include "ai/steering/MoveTarget.h"
#include "config/CharacterAiSpec.h"
#include "core/TextException.h"
#include "definitions/WeaponSpec.h"
#include "factions/CoverSpot.h"
#include "factions/TeamInfo.h"
#include "items/Weapon.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/AiKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/VectorExpect.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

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

// An AI member at the spot in the squad of a plain leader 3 behind him.
struct CoverScene {
    explicit CoverScene(AiKit& kit) : parent(&kit.game) {
        leader = kit.makeSoldier();
        leader->setPosition(SPOT - Ogre::Vector3(3.0f, 0.0f, 0.0f));
        squad = kit.game.getRegistry().getOrCreateTeamInfo(leader);
        ai = kit.makeAiSoldier();
        soldier = ai->getCharacter();
        soldier->setPosition(SPOT);
        squad->join(soldier);
        ai->setTeamInfo(squad);
    }
    void addSlot(const Ogre::Vector3& offset, bool preferred, Character* occupant = nullptr) {
        PositionSlot slot;
        slot.position = SPOT + offset;
        slot.reference = SPOT + offset + Ogre::Vector3(0.0f, 0.0f, 30.0f);
        slot.shieldCover = preferred;
        slot.occupant = occupant;
        squad->getPositionSlots().push_back(slot);
    }
    // The leader takes the posture and the squad steps on for the seconds
    // (its own 0.1 s step).
    void holdLeader(bool crouching, bool prone, float seconds) {
        leader->setCrouching(crouching);
        leader->setProneFlag(prone);
        for (float t = 0.0f; t < seconds; t += 0.1f)
            squad->update(0.1f);
    }
    TakingCover* takingCover(float limit = -1.0f) {
        TakingCover* state = parent.addSubState(std::make_unique<TakingCover>(ai));
        state->setCoverTimeLimit(limit);
        return state;
    }

    ParentState parent;
    Fighter* leader = nullptr;
    TeamInfo* squad = nullptr;
    FighterAi* ai = nullptr;
    Character* soldier = nullptr;
};

TEST(TakingCover, ThePreferredOrOwnSlotWins) {
    struct Case {
        bool nearPreferred;
        bool nearTaken;
        bool farPreferred;
        bool farIsOwn;
        bool takesFar;
    } cases[] = {
        // 12 x 0.25 = 3 beats 4.
        {false, false, true, false, true},
        {false, false, false, false, false},
        // 12 x 0.25 = 3 loses to 4 x 0.25 = 1.
        {true, false, true, false, false},
        {false, false, false, true, true},
        // A slot someone else stands on is not free.
        {false, true, false, false, true},
    };
    for (const Case& c : cases) {
        AiKit kit;
        CoverScene scene(kit);
        const Ogre::Vector3 nearSlot(0.0f, 0.0f, 4.0f);
        const Ogre::Vector3 farSlot(0.0f, 0.0f, -12.0f);
        scene.addSlot(nearSlot, c.nearPreferred, c.nearTaken ? scene.leader : nullptr);
        scene.addSlot(farSlot, c.farPreferred, c.farIsOwn ? scene.soldier : nullptr);
        TakingCover* cover = scene.takingCover();
        scene.parent.changeSubState(cover, AI_STEP, false);
        ASSERT_EQ(cover->activeSubState(), cover->getUsingCover());
        const Ogre::Vector3 chosen = SPOT + (c.takesFar ? farSlot : nearSlot);
        TestSupport::expectClose(cover->getUsingCover()->getCoverPoint(), chosen);
        TestSupport::expectClose(cover->getUsingCover()->getAimPoint(), chosen + Ogre::Vector3(0.0f, 0.0f, 30.0f));
        TestSupport::expectClose(scene.ai->getMoveTarget()->getTarget(), chosen);
        EXPECT_FLOAT_EQ(scene.ai->getMoveTarget()->getArrivalDistance(), 1.5f);
    }
}

// Time on the move in the slot does not count; once still, 3 s of cover
// end the state, the steps of the slot recheck left out.
TEST(TakingCover, ACoverTimeCountsOnlyWhileStillInTheSlot) {
    AiKit kit;
    CoverScene scene(kit);
    scene.addSlot(Ogre::Vector3(0.0f, 0.0f, 1.0f), false);
    TakingCover* cover = scene.takingCover(3.0f);
    TestSupport::setVelocity(scene.soldier, Ogre::Vector3(0.2f, 0.0f, 0.0f));
    for (int i = 0; i < 60; ++i)
        scene.parent.changeSubState(cover, AI_STEP, false);
    ASSERT_EQ(scene.parent.activeSubState(), cover);
    EXPECT_EQ(cover->activeSubState(), cover->getUsingCover());
    TestSupport::setVelocity(scene.soldier, Ogre::Vector3::ZERO);
    int steps = 0;
    while (scene.parent.activeSubState() && steps < 100) {
        scene.parent.changeSubState(cover, AI_STEP, false);
        ++steps;
    }
    // 34 counted steps and the two or three rechecks among them.
    EXPECT_GE(steps, 36);
    EXPECT_LE(steps, 37);
    // Still in cover he crouched and aimed at the slot's threat point.
    EXPECT_FALSE(scene.ai->getWantsCrouch());
    const auto& requests = kit.requests(scene.soldier);
    EXPECT_NE(std::find(requests.begin(), requests.end(), "aim 1 35 0 76"), requests.end());
    EXPECT_EQ(requests.back(), "aim 0 0 0 0");
}

TEST(TakingCover, WithoutSlotsOrFallbackNothingRunsAndItNeverEnds) {
    AiKit kit;
    CoverScene scene(kit);
    TakingCover* cover = scene.takingCover(0.5f);
    for (int i = 0; i < 100; ++i)
        scene.parent.changeSubState(cover, AI_STEP, false);
    EXPECT_EQ(scene.parent.activeSubState(), cover);
    EXPECT_EQ(cover->activeSubState(), nullptr);
    EXPECT_TRUE(kit.requests(scene.soldier).empty());
}

TEST(LeavingCover, TheSoldierSeeksAFewMetresAheadForAFewSeconds) {
    for (int round = 0; round < 20; ++round) {
        AiKit kit;
        CoverScene scene(kit);
        LeavingCover* leaving = scene.parent.addSubState(std::make_unique<LeavingCover>(scene.ai));
        int steps = 0;
        do {
            scene.parent.changeSubState(leaving, AI_STEP, false);
            ++steps;
            if (steps == 1) {
                const Ogre::Vector3 target = scene.ai->getMoveTarget()->getTarget();
                const Ogre::Vector3 ahead = target - SPOT;
                EXPECT_GE(ahead.x, 3.0f);
                EXPECT_LT(ahead.x, 10.0f);
                EXPECT_FLOAT_EQ(ahead.z, 0.0f);
                EXPECT_FLOAT_EQ(target.y, 0.0f);
                EXPECT_GE(leaving->getDuration(), 1.5f);
                EXPECT_LT(leaving->getDuration(), 4.0f);
            }
        } while (scene.parent.activeSubState() && steps < 100);
        EXPECT_EQ(steps, int(leaving->getDuration() / AI_STEP) + 1);
        EXPECT_FALSE(scene.ai->getMoveTarget()->isActive());
        EXPECT_FALSE(scene.ai->getSeparation() == nullptr);
    }
}

// The countdown of 1.2 falls below 1.0 in the third step: only a soldier
// running away from the blast dives then, and only for that step.
TEST(TakingCoverFromExplosion, OnlyARunnerHeadingAwayDives) {
    struct Case {
        float heading;
        float probability;
        bool dives;
    } cases[] = {{1.0f, 1.0f, true}, {-1.0f, 1.0f, false}, {1.0f, 0.0f, false}};
    for (const Case& c : cases) {
        AiKit kit;
        kit.aiSpec(0).DIVE_FROM_GRENADE_PROBABILITY = c.probability;
        CoverScene scene(kit);
        const Ogre::Vector3 heading(0.0f, 0.0f, c.heading);
        scene.soldier->setFacing(heading, heading);
        TestSupport::setVelocity(scene.soldier, 0.1f * heading);
        TakingCoverFromExplosion* taking =
            scene.parent.addSubState(std::make_unique<TakingCoverFromExplosion>(scene.ai));
        taking->setExplosionPosition(SPOT - Ogre::Vector3(0.0f, 0.0f, 10.0f));
        taking->setDiveCountdown(1.2f);
        std::vector<bool> prone;
        for (int i = 0; i < 4; ++i) {
            scene.parent.changeSubState(taking, AI_STEP, false);
            prone.push_back(scene.ai->getWantsProne());
        }
        EXPECT_EQ(prone, (std::vector<bool>{false, false, c.dives, false})) << c.heading << " " << c.probability;
    }
}

// Behind a box between him and the blast the soldier seeks the nearer
// stand point; with a comrade on each he runs from the blast instead. A
// living comrade holding a shield does not take a point.
TEST(TakingCoverFromExplosion, TakenStandPointsMakeTheSoldierFlee) {
    struct Case {
        int32_t witnesses;
        bool firstShielded;
        bool firstDead;
        bool flees;
    } cases[] = {{0, false, false, false},
                 {1, false, false, false},
                 {2, false, false, true},
                 {2, true, false, false},
                 {2, true, true, true}};
    for (const Case& c : cases) {
        AiKit kit;
        WeaponSpec* shieldSpec = kit.addWeapon("shield");
        shieldSpec->shields.emplace_back();
        CoverScene scene(kit);
        const Ogre::Vector3 blast = SPOT + Ogre::Vector3(0.0f, 0.0f, 12.0f);
        // A wall 4 wide and 5 high 8 ahead, across the way from the blast.
        StaticObject box(&kit.game);
        box.setShapeType(StaticObject::SHAPE_BOX);
        box.setLocalBox(Ogre::AxisAlignedBox(-2.0f, -2.5f, -0.25f, 2.0f, 2.5f, 0.25f));
        Ogre::Matrix4 transform;
        transform.makeTrans(SPOT + Ogre::Vector3(1.0f, 2.5f, 8.0f));
        box.setTransform(transform, false);
        WorldBlock* block = kit.game.getBlockGrid().getBlockAt(SPOT);
        block->addStaticObject(&box);
        CoverSpot spot;
        spot.reset();
        ASSERT_TRUE(box.findCoverSpot(blast, spot, false));
        const Ogre::Vector3 points[] = {spot.getFirstCoverPosition(), spot.getSecondCoverPosition()};
        const bool firstNearer = TestSupport::distanceXZ(points[0], SPOT) < TestSupport::distanceXZ(points[1], SPOT);
        const Ogre::Vector3 nearest = firstNearer ? points[0] : points[1];
        const Ogre::Vector3 other = firstNearer ? points[1] : points[0];
        const Ogre::Vector3 taken[] = {nearest, other};
        for (int32_t i = 0; i < c.witnesses; ++i) {
            Fighter* witness = kit.makeSoldier();
            witness->setPosition(taken[i] + Ogre::Vector3(0.4f, 0.0f, 0.4f));
            block->addCharacter(witness);
            if (i == 0 && c.firstShielded) {
                Weapon* shield = kit.makeWeapon(shieldSpec);
                witness->setPrimaryWeapon(shield);
                witness->setCurrentWeapon(shield);
            }
            if (i == 0 && c.firstDead)
                witness->getPerson()->setDead(true);
        }
        TakingCoverFromExplosion* taking =
            scene.parent.addSubState(std::make_unique<TakingCoverFromExplosion>(scene.ai));
        taking->setExplosionPosition(blast);
        scene.parent.changeSubState(taking, AI_STEP, false);
        const SteeringBehaviours::MoveTarget* moveTarget = scene.ai->getMoveTarget();
        ASSERT_TRUE(moveTarget->isActive());
        const Ogre::Vector3 expected =
            c.flees ? blast : (c.witnesses == 1 || (c.witnesses == 2 && !c.firstShielded) ? other : nearest);
        TestSupport::expectClose(moveTarget->getTarget(), expected);
        // Running to his point, upright.
        EXPECT_TRUE(scene.soldier->isRunPressed());
        EXPECT_FALSE(scene.ai->getWantsCrouch());
    }
}

struct LeaderPosture {
    bool crouching;
    bool prone;
    float seconds;
    bool low;
};
// Low means crouching or prone for more than 2 s of the squad's steps.
const LeaderPosture LEADER_POSTURES[] = {{false, false, 3.0f, false},
                                         {true, false, 1.5f, false},
                                         {true, false, 3.0f, true},
                                         {false, true, 3.0f, true}};

// On the way to his cover a member walks crouched while his leader stays
// low, and keeps to the way he had; otherwise he runs upright to the
// cover point as it is now. In cover but not yet still he crouches only
// while the leader stays low; still, he always does.
TEST(UsingCover, ALeaderStayingLowKeepsTheMemberLow) {
    for (const LeaderPosture& c : LEADER_POSTURES) {
        SCOPED_TRACE(testing::Message() << c.crouching << c.prone << " " << c.seconds);
        {
            AiKit kit;
            CoverScene scene(kit);
            scene.holdLeader(c.crouching, c.prone, c.seconds);
            ASSERT_EQ(scene.squad->hasLeaderStayedLow(), c.low);
            UsingCover* using_ = scene.parent.addSubState(std::make_unique<UsingCover>(scene.ai));
            using_->setCoverPoint(SPOT + Ogre::Vector3(0.0f, 0.0f, 10.0f));
            scene.parent.changeSubState(using_, AI_STEP, false);
            const SteeringBehaviours::MoveTarget* moveTarget = scene.ai->getMoveTarget();
            ASSERT_TRUE(moveTarget->isActive());
            EXPECT_EQ(scene.ai->getWantsCrouch(), c.low);
            EXPECT_EQ(scene.soldier->isRunPressed(), !c.low);
            const Ogre::Vector3 moved = SPOT + Ogre::Vector3(0.0f, 0.0f, 20.0f);
            using_->setCoverPoint(moved);
            scene.parent.changeSubState(using_, AI_STEP, false);
            TestSupport::expectClose(moveTarget->getTarget(), c.low ? SPOT + Ogre::Vector3(0.0f, 0.0f, 10.0f) : moved);
            EXPECT_EQ(scene.ai->getWantsCrouch(), c.low);
            EXPECT_EQ(scene.soldier->isRunPressed(), !c.low);
        }
        {
            AiKit kit;
            CoverScene scene(kit);
            scene.holdLeader(c.crouching, c.prone, c.seconds);
            UsingCover* using_ = scene.parent.addSubState(std::make_unique<UsingCover>(scene.ai));
            using_->setCoverPoint(SPOT + Ogre::Vector3(0.0f, 0.0f, 1.0f));
            TestSupport::setVelocity(scene.soldier, Ogre::Vector3(0.2f, 0.0f, 0.0f));
            scene.parent.changeSubState(using_, AI_STEP, false);
            ASSERT_FALSE(scene.ai->getMoveTarget()->isActive());
            EXPECT_EQ(scene.ai->getWantsCrouch(), c.low);
            EXPECT_FALSE(scene.soldier->isRunPressed());
            TestSupport::setVelocity(scene.soldier, Ogre::Vector3::ZERO);
            scene.parent.changeSubState(using_, AI_STEP, false);
            EXPECT_TRUE(scene.ai->getWantsCrouch());
        }
    }
}

// Far from a leader who stays low, a member walks back crouched; from one
// who does not, he runs upright. Near him, a member on the move crouches
// only while the leader stays low.
TEST(CrouchingNearLeader, ALeaderStayingLowMakesTheWayBackACrouchedWalk) {
    for (const LeaderPosture& c : LEADER_POSTURES) {
        SCOPED_TRACE(testing::Message() << c.crouching << c.prone << " " << c.seconds);
        AiKit kit;
        CoverScene scene(kit);
        scene.holdLeader(c.crouching, c.prone, c.seconds);
        ASSERT_EQ(scene.squad->hasLeaderStayedLow(), c.low);
        CrouchingNearLeader* crouching = scene.parent.addSubState(std::make_unique<CrouchingNearLeader>(scene.ai));
        TestSupport::setVelocity(scene.soldier, Ogre::Vector3(0.2f, 0.0f, 0.0f));
        scene.parent.changeSubState(crouching, AI_STEP, false);
        ASSERT_FALSE(scene.ai->getMoveTarget()->isActive());
        EXPECT_EQ(scene.ai->getWantsCrouch(), c.low);
        // 20 behind him: past the rejoin range and the running distance.
        scene.soldier->setPosition(scene.leader->getPosition() + Ogre::Vector3(20.0f, 0.0f, 0.0f));
        scene.parent.changeSubState(crouching, AI_STEP, false);
        const SteeringBehaviours::MoveTarget* moveTarget = scene.ai->getMoveTarget();
        ASSERT_TRUE(moveTarget->isActive());
        TestSupport::expectClose(moveTarget->getTarget(), scene.leader->getPosition());
        EXPECT_EQ(scene.ai->getWantsCrouch(), c.low);
        EXPECT_FALSE(scene.soldier->isRunPressed());
        scene.parent.changeSubState(crouching, AI_STEP, false);
        EXPECT_EQ(scene.ai->getWantsCrouch(), c.low);
        EXPECT_EQ(scene.soldier->isRunPressed(), !c.low);
    }
}

// A member that wandered more than the rejoin range (|dx| + |dz|) from his
// leader walks back until he is within 9.
TEST(CrouchingNearLeader, AMemberTooFarFromHisLeaderWalksBack) {
    struct Case {
        float distance;
        bool walks;
    } cases[] = {{11.9f, false}, {12.1f, true}};
    for (const Case& c : cases) {
        AiKit kit;
        CoverScene scene(kit);
        scene.leader->setCrouching(true);
        CrouchingNearLeader* crouching = scene.parent.addSubState(std::make_unique<CrouchingNearLeader>(scene.ai));
        scene.parent.changeSubState(crouching, AI_STEP, false);
        // 3 from the leader: arrived at once.
        EXPECT_FALSE(scene.ai->getMoveTarget()->isActive());
        EXPECT_TRUE(scene.ai->getWantsCrouch());
        scene.leader->setPosition(SPOT - Ogre::Vector3(c.distance, 0.0f, 0.0f));
        scene.parent.changeSubState(crouching, AI_STEP, false);
        const SteeringBehaviours::MoveTarget* moveTarget = scene.ai->getMoveTarget();
        EXPECT_EQ(moveTarget->isActive(), c.walks) << c.distance;
        if (!c.walks)
            continue;
        TestSupport::expectClose(moveTarget->getTarget(), scene.leader->getPosition());
        EXPECT_FLOAT_EQ(moveTarget->getArrivalDistance(), 9.0f);
        scene.soldier->setPosition(scene.leader->getPosition() + Ogre::Vector3(9.1f, 0.0f, 0.0f));
        EXPECT_FALSE(moveTarget->isTargetReached());
        scene.soldier->setPosition(scene.leader->getPosition() + Ogre::Vector3(8.9f, 0.0f, 0.0f));
        EXPECT_TRUE(moveTarget->isTargetReached());
    }
}

// Their owners run them only under a squad: without one the server's own
// state is broken.
TEST(CoverStates, WithoutASquadUsingCoverAndCrouchingNearTheLeaderHalt) {
    AiKit kit;
    TestSupport::LogCapture capture;
    FighterAi* ai = kit.makeAiSoldier();
    ParentState parent(&kit.game);
    UsingCover* using_ = parent.addSubState(std::make_unique<UsingCover>(ai));
    CrouchingNearLeader* crouching = parent.addSubState(std::make_unique<CrouchingNearLeader>(ai));
    EXPECT_THROW(parent.changeSubState(using_, AI_STEP, false), TextException);
    EXPECT_TRUE(capture.contains("CHECK: AI using cover, bad teaminfo"));
    parent.setActiveSubState(nullptr);
    EXPECT_THROW(parent.changeSubState(crouching, AI_STEP, false), TextException);
    EXPECT_TRUE(capture.contains("CHECK: AI taking cover, bad teaminfo"));
    parent.setActiveSubState(nullptr);
}

}  // namespace
