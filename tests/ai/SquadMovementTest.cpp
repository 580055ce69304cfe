#include "ai/FighterAi.h"
#include "ai/states/CoverStates.h"
#include "ai/states/MovingStates.h"
#include "ai/states/VehicleStates.h"
#include "ai/steering/MoveTarget.h"
#include "ai/steering/TrenchLineSteering.h"
#include "config/CharacterAiSpec.h"
#include "factions/TeamInfo.h"
#include "items/Vehicle.h"
#include "soldiers/Fighter.h"
#include "tests/support/AiKit.h"
#include "tests/support/VectorExpect.h"
#include "tests/support/VehicleKit.h"
#include "tests/support/WallPiece.h"
#include "world/ObjectRegistry.h"
#include "world/TrenchLine.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace FighterAiStates;
using TestSupport::AI_STEP;
using TestSupport::AiKit;
using TestSupport::ParentState;
using TestSupport::SPOT;

namespace {

// A plain leader at the spot with AI members placed around him; each
// member's AI knows the squad.
struct SquadScene {
    explicit SquadScene(AiKit& kit, int32_t members) : kit(kit), parent(&kit.game) {
        leader = kit.makeSoldier();
        leader->setPosition(SPOT);
        squad = kit.game.getRegistry().getOrCreateTeamInfo(leader);
        for (int32_t i = 0; i < members; ++i) {
            FighterAi* ai = kit.makeAiSoldier();
            ai->getCharacter()->setPosition(SPOT + Ogre::Vector3(float(i), 0.0f, -3.0f));
            squad->join(ai->getCharacter());
            ai->setTeamInfo(squad);
            ais.push_back(ai);
        }
    }

    AiKit& kit;
    ParentState parent;
    Fighter* leader = nullptr;
    TeamInfo* squad = nullptr;
    std::vector<FighterAi*> ais;
};

int32_t countRequests(AiKit& kit, const Character* soldier, const std::string& request) {
    const auto& requests = kit.requests(soldier);
    return int32_t(std::count(requests.begin(), requests.end(), request));
}

TEST(Moving, ATargetWithinArrivalEndsAtOnceAndShortArrivalsSeek) {
    struct Case {
        float arrival;
        float distance;
        bool endsAtOnce;
        // The first steering output is the whole way (a seek).
        bool seeks;
    } cases[] = {{8.0f, 5.0f, true, false}, {8.0f, 12.0f, false, false}, {0.1f, 12.0f, false, true},
                 {0.2f, 12.0f, false, false}, {0.05f, 0.04f, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrival);
        SCOPED_TRACE(c.distance);
        AiKit kit;
        FighterAi* ai = kit.makeAiSoldier();
        ai->getCharacter()->setPosition(SPOT);
        ParentState parent(&kit.game);
        Moving* moving = parent.addSubState(std::make_unique<Moving>(ai));
        moving->setArrivalDistance(c.arrival);
        moving->setTarget(SPOT + Ogre::Vector3(c.distance, 0.0f, 0.0f));
        parent.changeSubState(moving, AI_STEP, false);
        EXPECT_EQ(parent.activeSubState() == nullptr, c.endsAtOnce);
        if (c.endsAtOnce)
            continue;
        EXPECT_FLOAT_EQ(ai->getMoveTarget()->getArrivalDistance(), c.arrival);
        const float step = ai->getMoveTarget()->compute(AI_STEP).length();
        if (c.seeks)
            EXPECT_NEAR(step, c.distance, 1e-4f);
        else
            EXPECT_LE(step, ai->getCharacter()->getMaxSpeed() * AI_STEP + 1e-5f);
    }
}

TEST(Moving, MoveOutIsSaidOnEntryOnlyWhenAnnouncedToASquad) {
    struct Case {
        bool announce;
        int32_t members;
        int32_t said;
    } cases[] = {{true, 1, 1}, {true, 0, 0}, {false, 2, 0}};
    for (const Case& c : cases) {
        AiKit kit;
        FighterAi* ai = kit.makeAiSoldier();
        ai->getCharacter()->setPosition(SPOT);
        TeamInfo* squad = kit.game.getRegistry().getOrCreateTeamInfo(ai->getCharacter());
        for (int32_t i = 0; i < c.members; ++i)
            squad->join(kit.makeSoldier());
        ai->setTeamInfo(squad);
        ParentState parent(&kit.game);
        Moving* moving = parent.addSubState(std::make_unique<Moving>(ai));
        moving->setAnnounce(c.announce);
        moving->setTarget(SPOT + Ogre::Vector3(50.0f, 0.0f, 0.0f));
        for (int i = 0; i < 3; ++i)
            parent.changeSubState(moving, AI_STEP, false);
        EXPECT_EQ(countRequests(kit, ai->getCharacter(), "sayPhrase Move out 0 -1"), c.said)
            << c.announce << " " << c.members;
    }
}

// With the defaults (limit 6, margin 2): beyond 8 he runs, within 4 he
// walks, in between the wish stands.
TEST(Moving, RunningFollowsTheDistanceWithAMargin) {
    AiKit kit;
    FighterAi* ai = kit.makeAiSoldier();
    Character* soldier = ai->getCharacter();
    soldier->setPosition(SPOT);
    auto& requests = kit.requests(soldier);
    struct Step {
        float distance;
        bool running;
    } steps[] = {{3.9f, false}, {6.0f, false}, {7.9f, false}, {8.1f, true}, {6.0f, true}, {4.1f, true}, {3.9f, false}};
    for (const Step& s : steps) {
        runIfFar(ai, SPOT + Ogre::Vector3(0.0f, 0.0f, s.distance));
        EXPECT_EQ(soldier->isRunPressed(), s.running) << s.distance;
    }
    EXPECT_EQ(requests, (std::vector<std::string>{"setRun 0", "setRun 1", "setRun 0"}));
}

// A soldier walking along the outside (side 1) of a closed ring of high
// walls, which a ladder makes crossable, has his target moved once onto the
// ring's inner edge and walks it to 2.0. A new target within 10 of the last
// one asked for leaves that; a farther one replaces it. Elsewhere followers
// aim ahead of their leader (see Following below).
TEST(Moving, InTheTrenchesARoofIsTakenOnceAndTheLeaderFollowedClosely) {
    AiKit kit;
    FighterAi* ai = kit.makeAiSoldier();
    Character* soldier = ai->getCharacter();
    soldier->setPosition(Ogre::Vector3(30.5f, 0.0f, 45.0f));
    // The tree settles first (into guarding alone), leaving the goal to the
    // state under test.
    ai->update(AI_STEP);
    const Ogre::Vector3 corners[] = {{32, 0, 42}, {32, 0, 48}, {38, 0, 48}, {38, 0, 42}};
    std::vector<std::unique_ptr<StaticObject>> pieces;
    TrenchLine ring;
    for (int i = 0; i < 4; ++i) {
        pieces.push_back(TestSupport::makeWallPiece(&kit.game, corners[i], corners[(i + 1) % 4], 5.0f));
        pieces.back()->setTrenchLine(&ring);
        ring.addSegment(pieces.back().get());
    }
    pieces[2]->addLadder(StaticObject::Ladder{Ogre::Vector3(38.4f, 0.0f, 45.0f), Ogre::Vector3::UNIT_X});
    ring.setClosed(true);
    ring.computeSideHeights(kit.game.getBlockGrid());
    ASSERT_TRUE(ring.isCrossableFromSide(true));
    soldier->getWorldBlock()->addTrenchLine(&ring);

    TestSupport::ParentState parent(&kit.game);
    Moving* moving = parent.addSubState(std::make_unique<Moving>(ai));
    moving->setPreferRoofs(true);
    moving->setArrivalDistance(1.0f);
    const Ogre::Vector3 goal(35.0f, 0.0f, 45.0f);
    moving->setTarget(goal);
    parent.changeSubState(moving, AI_STEP, false);
    // Not yet in the trenches.
    EXPECT_FALSE(moving->isRedirected());
    ai->update(AI_STEP);
    ASSERT_TRUE(ai->isInTrenches());
    ASSERT_EQ(ai->getTrenchLineSteering()->getCommittedLine(), &ring);
    ASSERT_TRUE(ai->getTrenchLineSteering()->getCommittedSide());
    parent.changeSubState(moving, AI_STEP, false);
    const Ogre::Vector3 roof = ring.getNearestSidePoint(goal, false);
    EXPECT_TRUE(moving->isRedirected());
    TestSupport::expectClose(moving->getTarget(), roof);
    TestSupport::expectClose(ai->getMoveTarget()->getTarget(), roof);
    EXPECT_FLOAT_EQ(ai->getMoveTarget()->getArrivalDistance(), 2.0f);
    // Once per entry.
    parent.changeSubState(moving, AI_STEP, false);
    TestSupport::expectClose(moving->getTarget(), roof);

    moving->setTarget(goal + Ogre::Vector3(6.0f, 0.0f, 8.0f));
    TestSupport::expectClose(moving->getTarget(), roof);
    TestSupport::expectClose(moving->getLastRequestedTarget(), goal);
    const Ogre::Vector3 farther = goal + Ogre::Vector3(6.0f, 0.0f, 8.1f);
    moving->setTarget(farther);
    EXPECT_FALSE(moving->isRedirected());
    TestSupport::expectClose(moving->getTarget(), farther);
    TestSupport::expectClose(ai->getMoveTarget()->getTarget(), farther);

    // Still in the trenches, he follows a moving leader to the leader's
    // own position rather than ahead of him.
    ASSERT_TRUE(ai->isInTrenches());
    Fighter* leader = kit.makeSoldier();
    // The leader stands 14.5 ahead of him, aiming away along +x.
    leader->setPosition(Ogre::Vector3(45.0f, 0.0f, 45.0f));
    TestSupport::setVelocity(leader, Ogre::Vector3(0.0f, 0.0f, 0.01f));
    TeamInfo* squad = kit.game.getRegistry().getOrCreateTeamInfo(leader);
    squad->join(soldier);
    ai->setTeamInfo(squad);
    Following* following = parent.addSubState(std::make_unique<Following>(ai));
    parent.changeSubState(following, AI_STEP, false);
    TestSupport::expectClose(ai->getMoveTarget()->getTarget(), leader->getPosition());
}

// A member 10 in front of his leader inside the aim cone stops where he
// is; at 25 he walks to a point 100 physics steps of the leader's motion
// ahead of him, and takes his stance.
TEST(Following, AMemberInTheLeadersLineOfFireStops) {
    struct Case {
        Ogre::Vector3 offset;
        bool stops;
    } cases[] = {{{10.0f, 0.0f, 0.0f}, true},
                 {{25.0f, 0.0f, 0.0f}, false},
                 // Outside the cone (cosine 0.37) and a floor higher up.
                 {{3.7f, 0.0f, 9.3f}, false},
                 {{10.0f, 1.0f, 0.0f}, false}};
    for (const Case& c : cases) {
        AiKit kit;
        SquadScene scene(kit, 1);
        FighterAi* ai = scene.ais[0];
        ai->getCharacter()->setPosition(SPOT + c.offset);
        // He aims along +x, as a fresh soldier does.
        TestSupport::setVelocity(scene.leader, Ogre::Vector3(0.0f, 0.0f, 0.01f));
        Following* following = scene.parent.addSubState(std::make_unique<Following>(ai));
        scene.parent.changeSubState(following, AI_STEP, false);
        EXPECT_EQ(!ai->getMoveTarget()->isActive(), c.stops) << c.offset;
        if (!c.stops)
            TestSupport::expectClose(ai->getMoveTarget()->getTarget(), SPOT + Ogre::Vector3(0.0f, 0.0f, 1.0f), 1e-3f);
    }
}

TEST(Following, TheMemberTakesHisLeadersStance) {
    struct Case {
        bool crouching;
        bool prone;
        bool wantsCrouch;
        bool wantsProne;
    } cases[] = {{true, true, true, false}, {false, true, false, true}, {false, false, false, false}};
    for (const Case& c : cases) {
        AiKit kit;
        SquadScene scene(kit, 1);
        FighterAi* ai = scene.ais[0];
        scene.leader->setCrouching(c.crouching);
        scene.leader->setProneFlag(c.prone);
        Following* following = scene.parent.addSubState(std::make_unique<Following>(ai));
        scene.parent.changeSubState(following, AI_STEP, false);
        EXPECT_EQ(ai->getWantsCrouch(), c.wantsCrouch);
        EXPECT_EQ(ai->getWantsProne(), c.wantsProne);
        // Leaving lets go of both.
        scene.parent.changeSubState(nullptr, AI_STEP, false);
        EXPECT_FALSE(ai->getWantsCrouch() || ai->getWantsProne());
    }
}

// Members spread along the way: 2.0, 2.0 and 3.0 from the point; once there
// they take cover, and only a point moved more than 4 (|dx| + |dz|) sends
// them walking again.
TEST(ExecutingSquadCommand, MembersSpreadAtThePointAndStayInCoverForSmallMoves) {
    AiKit kit;
    SquadScene scene(kit, 3);
    const Ogre::Vector3 point = SPOT + Ogre::Vector3(0.0f, 0.0f, 40.0f);
    scene.leader->squadCommand(true, point, 0);
    const float expected[] = {2.0f, 2.0f, 3.0f};
    for (size_t i = 0; i < scene.ais.size(); ++i) {
        FighterAi* ai = scene.ais[i];
        ExecutingSquadCommand* command = scene.parent.addSubState(std::make_unique<ExecutingSquadCommand>(ai));
        scene.parent.changeSubState(command, AI_STEP, false);
        EXPECT_EQ(command->activeSubState(), command->getCommandMoving());
        EXPECT_FLOAT_EQ(ai->getMoveTarget()->getArrivalDistance(), expected[i]) << i;
        TestSupport::expectClose(ai->getMoveTarget()->getTarget(), point);
        // Just outside and just inside the member's distance.
        ai->getCharacter()->setPosition(point - Ogre::Vector3(0.0f, 0.0f, expected[i] + 0.01f));
        scene.parent.changeSubState(command, AI_STEP, false);
        EXPECT_EQ(command->activeSubState(), command->getCommandMoving()) << i;
        ai->getCharacter()->setPosition(point - Ogre::Vector3(0.0f, 0.0f, expected[i] - 0.01f));
        scene.parent.changeSubState(command, AI_STEP, false);
        scene.parent.changeSubState(command, AI_STEP, false);
        EXPECT_EQ(command->activeSubState(), command->getTakingCover()) << i;
    }

    ExecutingSquadCommand* command = static_cast<ExecutingSquadCommand*>(scene.parent.activeSubState());
    scene.leader->squadCommand(true, point + Ogre::Vector3(2.0f, 0.0f, 2.0f), 0);
    scene.parent.changeSubState(command, AI_STEP, false);
    EXPECT_EQ(command->activeSubState(), command->getTakingCover());
    scene.leader->squadCommand(true, point + Ogre::Vector3(2.0f, 0.0f, 2.1f), 0);
    scene.parent.changeSubState(command, AI_STEP, false);
    EXPECT_EQ(command->activeSubState(), command->getCommandMoving());
}

// A leader in a vehicle with two free seats besides his own: the first two
// unseated members board, the third follows on foot; a member already
// seated does not take a place from those after him.
TEST(ExecutingSquadCommandOrFollowing, TheLeadersFreeSeatsGoToTheFirstMembers) {
    AiKit kit;
    TestSupport::VehicleKit vehicles;
    VehicleSlot seat;
    seat.type = VehicleSlot::PASSENGER;
    VehicleSpec& spec = vehicles.defineWithSeats({VehicleSlot(), seat, seat, seat});
    Vehicle& vehicle = vehicles.spawn(&kit.game, spec, SPOT + Ogre::Vector3(0.0f, 0.0f, 8.0f));
    SquadScene scene(kit, 4);
    scene.leader->setVehicle(&vehicle, 0);
    scene.ais[1]->getCharacter()->setVehicle(&vehicle, 3);
    // Seats 1 and 2 are free.
    const bool boards[] = {true, false, true, false};
    std::vector<ExecutingSquadCommandOrFollowing*> hubs;
    for (size_t i : {size_t(0), size_t(2), size_t(3)}) {
        FighterAi* ai = scene.ais[i];
        ExecutingSquadCommandOrFollowing* hub =
            scene.parent.addSubState(std::make_unique<ExecutingSquadCommandOrFollowing>(ai));
        hubs.push_back(hub);
        EXPECT_EQ(hub->vehicleHasSeatFor(&vehicle), boards[i]) << i;
        scene.parent.changeSubState(hub, AI_STEP, false);
        EXPECT_EQ(hub->activeSubState() == hub->getEnteringVehicle(), boards[i]) << i;
        EXPECT_EQ(hub->activeSubState() == hub->getFollowing(), !boards[i]) << i;
        if (boards[i]) {
            EXPECT_EQ(hub->getEnteringVehicle()->getVehicle(), &vehicle);
        }
    }
    // With his squad dismounted every member walks.
    scene.leader->setSquadDismounted(true);
    scene.parent.changeSubState(hubs[0], AI_STEP, false);
    EXPECT_EQ(hubs[0]->activeSubState(), hubs[0]->getFollowing());
}

// The leader's posture and command pick the member's duty.
TEST(ExecutingSquadCommandOrFollowing, TheLeaderPicksTheDuty) {
    AiKit kit;
    SquadScene scene(kit, 1);
    FighterAi* ai = scene.ais[0];
    ExecutingSquadCommandOrFollowing* hub =
        scene.parent.addSubState(std::make_unique<ExecutingSquadCommandOrFollowing>(ai));
    scene.parent.changeSubState(hub, AI_STEP, false);
    EXPECT_EQ(hub->activeSubState(), hub->getFollowing());
    scene.leader->setCrouching(true);
    scene.parent.changeSubState(hub, AI_STEP, false);
    EXPECT_EQ(hub->activeSubState(), hub->getTakingCover());
    // No slots: he crouches near his leader.
    EXPECT_EQ(hub->getTakingCover()->activeSubState(), hub->getTakingCover()->getExtraSubState());
    scene.leader->setStateFlag(5, true);
    scene.parent.changeSubState(hub, AI_STEP, false);
    EXPECT_EQ(hub->activeSubState(), hub->getFollowing());
    scene.leader->squadCommand(true, SPOT + Ogre::Vector3(0.0f, 0.0f, 30.0f), 0);
    scene.parent.changeSubState(hub, AI_STEP, false);
    EXPECT_EQ(hub->activeSubState(), hub->getSquadCommand());
}

// With an enemy in the block the member looks for one to stab at once and
// then every MONITOR_ENEMIES_TO_STAB_WHILE_PEACE.
TEST(ExecutingSquadCommandOrFollowing, AMemberStabsAnEnemyInReachNowAndThen) {
    AiKit kit;
    kit.aiSpec(0).MONITOR_ENEMIES_TO_STAB_WHILE_PEACE = 1.0f;
    SquadScene scene(kit, 1);
    FighterAi* ai = scene.ais[0];
    Character* soldier = ai->getCharacter();
    soldier->setPosition(SPOT + Ogre::Vector3(10.0f, 0.0f, 0.0f));
    FighterAi* enemy = kit.makeAiSoldier(1);
    // In front of him: a fresh soldier aims along +x.
    enemy->getCharacter()->setPosition(soldier->getPosition() + Ogre::Vector3(1.5f, 0.0f, 0.0f));
    WorldBlock* block = soldier->getWorldBlock();
    block->addCharacter(soldier);
    block->addCharacter(enemy->getCharacter());
    ExecutingSquadCommandOrFollowing* hub =
        scene.parent.addSubState(std::make_unique<ExecutingSquadCommandOrFollowing>(ai));
    std::vector<int> stabSteps;
    for (int step = 0; step < 24; ++step) {
        const int before = countRequests(kit, soldier, "setStab 1");
        scene.parent.changeSubState(hub, AI_STEP, false);
        if (countRequests(kit, soldier, "setStab 1") > before)
            stabSteps.push_back(step);
        soldier->releaseStabButton();
    }
    // 1.0 s runs out in the twelfth step after each check.
    EXPECT_EQ(stabSteps, (std::vector<int>{0, 12}));
}

}  // namespace
