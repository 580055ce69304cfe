/*
 * Drives a soldier's AI through a small test world and checks what it decides. Each test builds
 * its own AiKit, gets a FighterAi from it, sets wishes, targets or surroundings by hand and calls
 * update with a fixed step. Results are read in two places: the getters of the AI and its steering
 * behaviours, and the kit's list of requests that reached the soldier's controller. That list
 * grows until a test clears it, so the order of clearing and stepping matters. From the placement
 * helper on, the tests start with a soldier who has already taken one step, and cover movement,
 * stance, separation, trucks, trench lines and sliding along walls.
 */
#include "ai/FighterAi.h"
#include "ai/states/Root.h"
#include "ai/steering/CollisionAvoidance.h"
#include "ai/steering/MoveTarget.h"
#include "ai/steering/NetworkSteering.h"
#include "ai/steering/Separation.h"
#include "ai/steering/TrenchLineSteering.h"
#include "config/CharacterAiSpec.h"
#include "core/TextException.h"
#include "definitions/VehicleSpec.h"
#include "factions/Faction.h"
#include "factions/TeamInfo.h"
#include "items/Vehicle.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/AiKit.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/VehicleKit.h"
#include "world/NetworkResolver.h"
#include "world/ObjectRegistry.h"
#include "world/Platform.h"
#include "world/RoadNetwork.h"
#include "world/StaticObject.h"
#include "world/TrenchLine.h"
#include "world/WorldBlock.h"

#include <OgreMatrix4.h>

#include <gtest/gtest.h>

#include <memory>

using TestSupport::AiKit;

namespace {

using TestSupport::AI_STEP;

// Checks a soldier who has not been stepped yet, so each value comes from construction alone. An
// update before these checks would clear the first-step flag and let the behaviour tree change the
// steering goals.
TEST(FighterAiSetup, BehavioursStartWithTheSoldiersSettings) {
    AiKit kit;
    FighterAi* ai = kit.makeAiSoldier();
    Character* soldier = ai->getCharacter();
    EXPECT_EQ(ai->getGame(), &kit.game);
    EXPECT_EQ(ai->getAiSystem(), &kit.aiSystem);
    EXPECT_EQ(ai->getControl(), soldier->getController());
    // Compares addresses, not contents: the AI reads the kit's own spec object. Later tests rely
    // on this when they edit aiSpec(0) after the soldier has been made and expect the next query
    // to follow.
    EXPECT_EQ(ai->getAiSpec(), &kit.aiSpec(0));

    const SteeringBehaviours::MoveTarget* move = ai->getMoveTarget();
    EXPECT_FLOAT_EQ(move->getArrivalDistance(), 2.0f);
    EXPECT_FLOAT_EQ(move->getSlowingDistance(), 3.0f);
    EXPECT_FALSE(move->isActive());
    EXPECT_FLOAT_EQ(ai->getSeparation()->getRadius(), 10.0f);
    EXPECT_FALSE(ai->getSeparation()->isActive());
    EXPECT_FLOAT_EQ(ai->getCollisionAvoidance()->getLookAheadTime(), 0.5f);
    EXPECT_FLOAT_EQ(ai->getCollisionAvoidance()->getMargin(), 0.7f);
    EXPECT_TRUE(ai->getCollisionAvoidance()->isActive());
    EXPECT_TRUE(ai->getTrenchLineSteering()->isActive());
    // Trench and contour steering are told apart by this mode. Both start active, while the move
    // target and separation wait until something switches them on.
    EXPECT_FALSE(ai->getTrenchLineSteering()->isContourMode());
    EXPECT_TRUE(ai->getContourLineSteering()->isActive());
    EXPECT_TRUE(ai->getContourLineSteering()->isContourMode());
    EXPECT_TRUE(ai->getNetworkSteering()->isActive());
    EXPECT_EQ(ai->getNetworkSteering()->getRoadNetwork(), kit.groundNetwork);
    EXPECT_EQ(ai->getNetworkSteering()->getGrid(), &kit.game.getBlockGrid());
    // The casts bring the pointers to one common base type; without them the braced list would
    // have no single element type to loop over.
    for (const SteeringBehaviours::BaseSteering* behaviour :
         {static_cast<const SteeringBehaviours::BaseSteering*>(move),
          static_cast<const SteeringBehaviours::BaseSteering*>(ai->getSeparation()),
          static_cast<const SteeringBehaviours::BaseSteering*>(ai->getCollisionAvoidance()),
          static_cast<const SteeringBehaviours::BaseSteering*>(ai->getTrenchLineSteering()),
          static_cast<const SteeringBehaviours::BaseSteering*>(ai->getContourLineSteering()),
          static_cast<const SteeringBehaviours::BaseSteering*>(ai->getNetworkSteering())})
        EXPECT_EQ(behaviour->getOwner(), static_cast<SteerStatus*>(soldier));
    EXPECT_EQ(ai->getRoot()->status(), State::RUNNING);
    EXPECT_TRUE(ai->isFirstStep());
    // A ban timer at or below zero means that no ban is running; banning sets it to 60.
    EXPECT_FLOAT_EQ(ai->getVehicleBanTimer(), -1.0f);
    EXPECT_TRUE(ai->getAvoidSupplyCrates());
    EXPECT_TRUE(ai->getAvoidVehicles());
}

// Notes its exit in a flag that outlives it.
struct ExitRecorder : public State {
    // The game pointer is accepted but not used; the cast to void only silences the unused
    // parameter warning.
    ExitRecorder(Game* game, bool* exited) : exited(exited) { (void)game; }
    void onExit() override { *exited = true; }
    // Borrowed, not owned. The flag has to live outside the state, because the test reads it after
    // the AI that held the state has been removed.
    bool* exited;
};

// The recorder must be made the current sub state, not just added, since it is the running branch
// whose exit is expected on removal. Ownership moves into the root with the unique_ptr, so the
// test keeps only a raw pointer for the change call.
TEST(FighterAiSetup, RemovalExitsTheBehaviourTree) {
    AiKit kit;
    FighterAi* ai = kit.makeAiSoldier();
    bool exited = false;
    State* child = ai->getRoot()->addSubState(std::make_unique<ExitRecorder>(&kit.game, &exited));
    ai->getRoot()->changeSubState(child, 0.0f, false);
    kit.aiSystem.removeFighterAi(ai->getCharacter());
    EXPECT_TRUE(exited);
}

// Penalties add up but stop at 1: 0.4 + 1.0 gives 1.0, not 1.4. They then fall evenly by a third
// per second, so eleven steps of 0.09 take off 0.33 and leave 0.67. Had the surplus been stored,
// the value would still be above 1 after these steps.
TEST(FighterAiTimers, PenaltyIsCappedAndWearsOffWithTheSteps) {
    AiKit kit;
    FighterAi* ai = kit.makeAiSoldier();
    ai->addAccuracyPenalty(0.4f);
    ai->addAccuracyPenalty(1.0f);
    EXPECT_FLOAT_EQ(ai->getAccuracyPenalty(), 1.0f);
    for (int i = 0; i < 11; ++i)
        ai->update(AI_STEP);
    EXPECT_NEAR(ai->getAccuracyPenalty(), 1.0f - 11 * AI_STEP / 3.0f, 1e-5f);
    EXPECT_FALSE(ai->isFirstStep());
}

// Reports are counted, and the ban comes with the fourth one. The steps between them are short
// enough that no report is forgotten on the way, which is what makes them quick.
TEST(FighterAiTimers, FourQuickStuckReportsBanVehiclesForAMinute) {
    AiKit kit;
    FighterAi* ai = kit.makeAiSoldier();
    ai->update(AI_STEP);
    for (int i = 0; i < 3; ++i) {
        ai->reportVehicleStuck();
        ai->update(AI_STEP);
    }
    EXPECT_TRUE(ai->mayUseVehicles());
    // Only the sign is checked here, as any value up to zero means no ban.
    EXPECT_LE(ai->getVehicleBanTimer(), 0.0f);
    ai->reportVehicleStuck();
    // Exact equality works because no step has run since the ban began.
    EXPECT_FLOAT_EQ(ai->getVehicleBanTimer(), 60.0f);
    EXPECT_FALSE(ai->mayUseVehicles());
}

// When the short time runs out, one report is dropped instead of the whole count. Three reports
// become two, the next makes three, which is still allowed, and one more makes four and bans. If
// the count were wiped, the last report would be only the second and no ban would follow.
TEST(FighterAiTimers, StuckReportsAreForgottenOneByOne) {
    AiKit kit;
    kit.aiSpec(0).VEHICLE_STUCK_SHORT_TIME = 0.5f;
    FighterAi* ai = kit.makeAiSoldier();
    for (int i = 0; i < 3; ++i)
        ai->reportVehicleStuck();
    // 0.5 s runs out in the sixth step of 0.09.
    for (int i = 0; i < 6; ++i)
        ai->update(AI_STEP);
    EXPECT_EQ(ai->getStuckCount(), 2);
    ai->reportVehicleStuck();
    EXPECT_TRUE(ai->mayUseVehicles());
    ai->reportVehicleStuck();
    EXPECT_FALSE(ai->mayUseVehicles());
}

// Shows which rule wins: an order of class 3 overrides a running ban, but a spec that uses no
// vehicles overrides the order as well. The ban itself is not lifted by the order, only passed
// over.
TEST(FighterAiVehicles, OrderClassThreeMayUseVehiclesWhileBanned) {
    AiKit kit;
    FighterAi* ai = kit.makeAiSoldier();
    ai->banVehicles();
    EXPECT_FALSE(ai->mayUseVehicles());
    ai->getCharacter()->getPerson()->orderMove(Ogre::Vector3(10.0f, 0.0f, 10.0f), 3);
    EXPECT_TRUE(ai->mayUseVehicles());
    kit.aiSpec(0).USES_VEHICLES = false;
    EXPECT_FALSE(ai->mayUseVehicles());
}

// Accuracy is the faction's value plus the offsets, worked out anew on each call, so spec changes
// show at once. With 0.94 from the faction, an offset of 0.2 would give 1.14 and is cut to 1; an
// offset of -0.3 gives 0.64, and the player squad offset of 0.1 lifts that to 0.74.
TEST(FighterAiAccuracy, OffsetsAddUpToAtMostOne) {
    AiKit kit;
    kit.aiSpec(0).ACCURACY_OFFSET = 0.2f;
    FighterAi* ai = kit.makeAiSoldier();
    EXPECT_FLOAT_EQ(kit.game.getRegistry().getFaction(0)->getAiAccuracy(), 0.94f);
    EXPECT_FLOAT_EQ(ai->getAccuracy(), 1.0f);

    kit.aiSpec(0).ACCURACY_OFFSET = -0.3f;
    kit.aiSpec(0).ACCURACY_OFFSET_IN_PLAYER_SQUAD = 0.1f;
    EXPECT_NEAR(ai->getAccuracy(), 0.64f, 1e-5f);

    // Only a user's soldier as leader brings the player squad offset.
    Fighter* leader = kit.makeSoldier();
    TeamInfo* team = kit.game.getRegistry().getOrCreateTeamInfo(leader);
    ai->setTeamInfo(team);
    EXPECT_NEAR(ai->getAccuracy(), 0.64f, 1e-5f);
    // Player id 0 already counts as a user, so a test for a user must not treat zero as none.
    leader->setPlayerId(0);
    EXPECT_NEAR(ai->getAccuracy(), 0.74f, 1e-5f);

    // The soldier now leads his own team and has a player id himself, yet the squad offset stays
    // away: it needs a leader other than the soldier.
    TeamInfo* own = kit.game.getRegistry().getOrCreateTeamInfo(ai->getCharacter());
    ai->setTeamInfo(own);
    ai->getCharacter()->setPlayerId(1);
    EXPECT_NEAR(ai->getAccuracy(), 0.64f, 1e-5f);
    EXPECT_TRUE(ai->isSquadLeader());
}

// The AI compares the wish with the button's present state and sends a request only on a
// difference. Two calls with true therefore leave one entry, because the first has already pressed
// the button.
TEST(FighterAiControls, RunIsPressedOnlyWhenTheWishDiffers) {
    AiKit kit;
    FighterAi* ai = kit.makeAiSoldier();
    Character* soldier = ai->getCharacter();
    // Soldiers start with the run button held.
    soldier->setRun(false);
    ASSERT_FALSE(soldier->isRunPressed());
    ai->setRun(false);
    EXPECT_TRUE(kit.requests(soldier).empty());
    ai->setRun(true);
    ai->setRun(true);
    EXPECT_EQ(kit.requests(soldier), std::vector<std::string>{"setRun 1"});
    EXPECT_TRUE(soldier->isRunPressed());
}

// The log puts new entries in front and drops from the back. Eleven entries are written in all, so
// the first one falls out and entry 1 becomes the oldest. Passing the time in keeps the stamps
// predictable, including the zero padding of 05 and 09.
TEST(FighterAiLog, EntriesAreStampedAndTheNewestTenKept) {
    AiKit kit;
    FighterAi* ai = kit.makeAiSoldier();
    std::tm time{};
    time.tm_hour = 14;
    time.tm_min = 5;
    time.tm_sec = 9;
    ai->addLogEntryAt(time, "moving to cover");
    EXPECT_EQ(ai->getDecisionLog().front(), "14:05:09: moving to cover");
    for (int i = 1; i <= 10; ++i)
        ai->addLogEntryAt(time, "entry " + std::to_string(i));
    ASSERT_EQ(ai->getDecisionLog().size(), 10u);
    EXPECT_EQ(ai->getDecisionLog().front(), "14:05:09: entry 10");
    EXPECT_EQ(ai->getDecisionLog().back(), "14:05:09: entry 1");
    ai->log("waiting");
    // log takes the current time, which the test cannot know, so the eight characters of the stamp
    // are skipped and only the rest is compared.
    EXPECT_EQ(ai->getDecisionLog().front().substr(8), ": waiting");
}

TEST(FighterAiStep, DeadSoldierHaltsTheProgram) {
    AiKit kit;
    FighterAi* ai = kit.makeAiSoldier();
    ai->getCharacter()->getPerson()->setDead(true);
    // The capture has to exist before the update, as the message is logged on the way to the
    // exception.
    TestSupport::LogCapture capture;
    EXPECT_THROW(ai->update(AI_STEP), TextException);
    EXPECT_TRUE(capture.contains("CHECK: AI controller update, character dead"));
    ai->getCharacter()->getPerson()->setDead(false);
}

TEST(FighterAiStep, SoldierOfAnInactiveFactionChangesNothing) {
    AiKit kit;
    FighterAi* ai = kit.makeAiSoldier(1);
    ai->addAccuracyPenalty(0.5f);
    ai->banVehicles();
    kit.game.getRegistry().getFaction(1)->setActive(false);
    for (int i = 0; i < 5; ++i)
        ai->update(AI_STEP);
    EXPECT_FLOAT_EQ(ai->getAccuracyPenalty(), 0.5f);
    EXPECT_FLOAT_EQ(ai->getVehicleBanTimer(), 60.0f);
    EXPECT_TRUE(ai->isFirstStep());
    EXPECT_TRUE(kit.requests(ai->getCharacter()).empty());
}


using TestSupport::SPOT;

// The soldier has taken one step, so that his behaviour tree has settled
// into guarding alone (which leaves a goal the test sets alone); what that
// step asked for is forgotten.
FighterAi* placedAiSoldier(AiKit& kit, const Ogre::Vector3& position = SPOT, int32_t faction = 0) {
    FighterAi* ai = kit.makeAiSoldier(faction);
    // The position is set before the settling step, so that this step already sees the soldier at
    // his place.
    ai->getCharacter()->setPosition(position);
    ai->update(AI_STEP);
    // requests hands out the kit's own list by reference, so clearing it here affects what the
    // tests read later.
    kit.requests(ai->getCharacter()).clear();
    return ai;
}

// The move directions the soldier's controller was given, in order.
std::vector<std::string> moveRequests(AiKit& kit, const Character* soldier) {
    std::vector<std::string> moves;
    for (const std::string& request : kit.requests(soldier))
        if (request.compare(0, 16, "setMoveDirection") == 0)
            moves.push_back(request);
    return moves;
}

// The target is 10 away, well outside the slowing distance of 3, so full speed 1 is wanted. Each
// step covers half of the remaining gap: 0, 0.5, 0.75, 0.875. Comparing the full list also proves
// that no other request is sent on the way.
TEST(FighterAiStep, AMoveTargetAloneIsSmoothedOverThreeSteps) {
    AiKit kit;
    FighterAi* ai = placedAiSoldier(kit);
    ai->getMoveTarget()->arriveAt(SPOT + Ogre::Vector3(10.0f, 0.0f, 0.0f));
    for (int i = 0; i < 3; ++i)
        ai->update(AI_STEP);
    EXPECT_EQ(kit.requests(ai->getCharacter()),
              (std::vector<std::string>{"setMoveDirection 0.5 0 0", "setMoveDirection 0.75 0 0",
                                        "setMoveDirection 0.875 0 0"}));
}

// The wanted speed is distance / 20 and smoothing halves it on the first step. With an arrival
// distance of 1.5, 5.2 / 40 = 0.13 still walks and 4.8 / 40 = 0.12 stands; with 2.0, 10.2 / 40 =
// 0.255 walks and 9.8 / 40 = 0.245 stands. The shorter arrival distance thus lowers the threshold.
TEST(FighterAiStep, ShortArrivalDistancesKeepSlowSoldiersWalking) {
    // With a slowing distance of 20 the first step from rest gives a speed of
    // distance / 40; below the threshold the soldier stands.
    struct Case {
        float arrival;
        float distance;
        float speed;
    } cases[] = {{1.5f, 5.2f, 0.13f}, {1.5f, 4.8f, 0.0f}, {2.0f, 9.8f, 0.0f}, {2.0f, 10.2f, 0.255f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // A fresh kit for each case, because the smoothing carries the last direction over and the
        // figures hold only from rest.
        AiKit kit;
        FighterAi* ai = placedAiSoldier(kit);
        ai->getMoveTarget()->setArrivalDistance(c.arrival);
        ai->getMoveTarget()->setSlowingDistance(20.0f);
        ai->getMoveTarget()->arriveAt(SPOT + Ogre::Vector3(c.distance, 0.0f, 0.0f));
        ai->update(AI_STEP);
        EXPECT_NEAR(ai->getDesiredDirection().x, c.speed, 1e-5f);
        // A standing soldier sends no move request at all, not one with zero length.
        EXPECT_EQ(moveRequests(kit, ai->getCharacter()).size(), c.speed > 0.0f ? 1u : 0u);
    }
}

TEST(FighterAiStep, StanceAndJumpWishesBecomeRequests) {
    AiKit kit;
    FighterAi* ai = placedAiSoldier(kit);
    Character* soldier = ai->getCharacter();
    std::vector<std::string>& requests = kit.requests(soldier);

    // A jump wish goes out once; the release follows while the button is
    // down and nothing else wants a jump.
    ai->setWantsJump(true);
    ai->update(AI_STEP);
    // The step uses up the wish. Without that, the second step would not release the button.
    EXPECT_FALSE(ai->getWantsJump());
    ai->update(AI_STEP);
    ai->update(AI_STEP);
    EXPECT_EQ(requests, (std::vector<std::string>{"setJump 1", "setJump 0"}));

    // Crouching and prone follow the wishes; a crouching soldier gets up
    // only once his speed exceeds 0.15.
    requests.clear();
    ai->setWantsCrouch(true);
    ai->setWantsProne(true);
    ai->update(AI_STEP);
    EXPECT_EQ(requests, (std::vector<std::string>{"setCrouch 1", "setProne 1"}));
    requests.clear();
    // Requests are only recorded as wishes to the controller, so the test sets the stance flags
    // itself to play the soldier who has obeyed.
    soldier->setCrouching(true);
    soldier->setProneFlag(true);
    ai->setWantsCrouch(false);
    ai->setWantsProne(false);
    ai->update(AI_STEP);
    EXPECT_EQ(requests, std::vector<std::string>{"setProne 0"});
    requests.clear();
    ai->getMoveTarget()->arriveAt(SPOT + Ogre::Vector3(10.0f, 0.0f, 0.0f));
    ai->update(AI_STEP);
    // The first step from rest gives a speed of 0.5, above 0.15, so he may now stand up. The prone
    // release appears again because the prone flag is still set; stance requests come before the
    // move.
    EXPECT_EQ(requests, (std::vector<std::string>{"setCrouch 0", "setProne 0", "setMoveDirection 0.5 0 0"}));
}

// Three soldiers stand within 0.5 of each other, the third from another faction. He never shows up
// among the neighbours, so closeness alone is not enough.
TEST(FighterAiStep, SeparationKeepsClearOfComradesOfEqualOrHigherAuthority) {
    AiKit kit;
    FighterAi* first = placedAiSoldier(kit);
    FighterAi* second = placedAiSoldier(kit, SPOT + Ogre::Vector3(0.5f, 0.0f, 0.0f));
    FighterAi* enemy = placedAiSoldier(kit, SPOT + Ogre::Vector3(0.0f, 0.0f, 0.5f), 1);
    for (FighterAi* ai : {first, second, enemy}) {
        ai->getSeparation()->activate();
        // Neighbours are looked up through the block grid, so each soldier must be entered in the
        // block he stands in.
        kit.game.getBlockGrid().getBlock(3, 4)->addCharacter(ai->getCharacter());
    }
    using Neighbours = std::vector<SteerStatus*>;
    first->update(AI_STEP);
    second->update(AI_STEP);
    EXPECT_EQ(first->getSeparation()->getNeighbours(), Neighbours{second->getCharacter()});
    EXPECT_EQ(second->getSeparation()->getNeighbours(), Neighbours{first->getCharacter()});
    // The soldiers push apart.
    EXPECT_LT(kit.requests(first->getCharacter()).back().find("setMoveDirection -"), 1u);

    // Authority works one way: the lower soldier still makes room for the higher one, while the
    // higher one no longer sees him as a neighbour.
    second->getCharacter()->getPerson()->setAuthority(2.0f);
    first->update(AI_STEP);
    second->update(AI_STEP);
    EXPECT_EQ(first->getSeparation()->getNeighbours(), Neighbours{second->getCharacter()});
    EXPECT_TRUE(second->getSeparation()->getNeighbours().empty());

    // Walking to a target, a comrade standing still is kept clear of only
    // when he leads the squad.
    first->getMoveTarget()->arriveAt(SPOT + Ogre::Vector3(0.0f, 0.0f, -10.0f));
    first->update(AI_STEP);
    EXPECT_TRUE(first->getSeparation()->getNeighbours().empty());
    // Makes the second soldier the leader of the first one's squad, which is the exception that
    // keeps a standing comrade in the list.
    first->setTeamInfo(kit.game.getRegistry().getOrCreateTeamInfo(second->getCharacter()));
    // A member's tree leaves the leader's duties, and their goals, behind.
    first->update(AI_STEP);
    // Both goals have to be set again after the tree has switched, otherwise the last step would
    // check a soldier with nothing to do.
    first->getSeparation()->activate();
    first->getMoveTarget()->arriveAt(SPOT + Ogre::Vector3(0.0f, 0.0f, -10.0f));
    first->update(AI_STEP);
    EXPECT_EQ(first->getSeparation()->getNeighbours(), Neighbours{second->getCharacter()});
}

TEST(FighterAiStep, MovingTrucksAreAvoidedFarAhead) {
    AiKit kit;
    TestSupport::VehicleKit vehicles;
    VehicleSpec& spec = vehicles.define();
    // 2 wide and 4 long, its front at z = 40.
    spec.collisionBox = Ogre::AxisAlignedBox(-1.0f, 0.0f, -2.0f, 1.0f, 2.0f, 2.0f);
    Vehicle& truck = vehicles.spawn(&kit.game, spec, Ogre::Vector3(36.0f, 0.0f, 38.0f));
    // Avoidance finds trucks through the game's vehicle list, so the spawned one is entered by
    // hand.
    GameTestAccess::vehicles(kit.game).push_back(&truck);

    struct Case {
        Ogre::Vector3 velocity;
        // The truck's top is at 2. A soldier standing at 2.9 still avoids it and one at 3.5 does
        // not, so the limit lies between those heights.
        float soldierHeight;
        bool avoided;
    } cases[] = {
        // 0.05 per step reaches 10 ahead: the soldier 5 ahead of its front.
        {{0.0f, 0.0f, 0.05f}, 0.0f, true},
        {Ogre::Vector3::ZERO, 0.0f, false},
        // Backing up, the box grows behind it.
        {{0.0f, 0.0f, -0.05f}, 0.0f, false},
        // Standing on something high above it, the soldier does not flee.
        {{0.0f, 0.0f, 0.05f}, 3.5f, false},
        {{0.0f, 0.0f, 0.05f}, 2.9f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soldierHeight);
        // The box is stretched along the velocity. Its front at z = 40 moves out to 50 and covers
        // the soldier at 45; at rest it stays at 40, and in reverse it grows the other way.
        TestSupport::VehicleKit::setVelocity(truck, c.velocity);
        FighterAi* ai = placedAiSoldier(kit, Ogre::Vector3(35.0f, c.soldierHeight, 45.0f));
        ai->getMoveTarget()->arriveAt(Ogre::Vector3(45.0f, 0.0f, 45.0f));
        ai->update(AI_STEP);
        EXPECT_EQ(ai->getCollisionAvoidance()->getAvoidance() != Ogre::Vector3::ZERO, c.avoided);
        // Takes the soldier out before the next case puts another one in nearly the same place.
        kit.aiSystem.removeFighterAi(ai->getCharacter());
    }
    // The kit is declared first and so destroyed last; its list must be emptied while the truck it
    // points to still exists.
    GameTestAccess::vehicles(kit.game).clear();
}


// A box 0.5 deep and of the given height from a to b on flat ground.
std::unique_ptr<StaticObject> boxPiece(Game& game, const Ogre::Vector3& a, const Ogre::Vector3& b, float top) {
    // The box is built around its own middle with its length on the x axis, then moved to the
    // midpoint and turned towards b. From (31, 0, 46) to (35, 0, 46), half is 2, the centre is x =
    // 33 and the depth runs from z = 45.75 to 46.25. UNIT_Y is the fallback axis for a direction
    // straight against x, which keeps the box upright. The caller owns the result and must keep it
    // alive while lines or blocks point to it.
    const Ogre::Vector3 d = b - a;
    const float half = 0.5f * d.length();
    std::unique_ptr<StaticObject> object(new StaticObject(&game));
    object->setShapeType(StaticObject::SHAPE_BOX);
    object->setLocalBox(Ogre::AxisAlignedBox(-half, 0.0f, -0.25f, half, top, 0.25f));
    Ogre::Matrix4 transform;
    transform.makeTransform(a + 0.5f * d, Ogre::Vector3::UNIT_SCALE,
                            Ogre::Vector3::UNIT_X.getRotationTo(d, Ogre::Vector3::UNIT_Y));
    object->setTransform(transform, true);
    object->setHeight(top);
    return object;
}

// Plays one soldier through three situations in a fixed order: inside a resolver with a route,
// outside it, and on a platform. Later parts use the lines, target and network set up by the
// earlier ones.
TEST(FighterAiStep, RouteGuidanceFollowsWhereTheSoldierStands) {
    AiKit kit;
    FighterAi* ai = placedAiSoldier(kit);
    Character* soldier = ai->getCharacter();
    WorldBlock* block = kit.game.getBlockGrid().getBlock(3, 4);
    // A low wall 1 ahead (north) and a contour line beyond it, neither of
    // which may be gone round.
    std::vector<std::unique_ptr<StaticObject>> pieces;
    TrenchLine wall;
    TrenchLine contour;
    contour.setContour(true);
    // Two pieces per line, from x = 31 to 35 and from 35 to 39, so that each line has a joint at
    // 35.
    for (float x : {31.0f, 35.0f}) {
        pieces.push_back(boxPiece(kit.game, Ogre::Vector3(x, 0, 46), Ogre::Vector3(x + 4.0f, 0, 46), 1.2f));
        wall.addSegment(pieces.back().get());
        pieces.push_back(boxPiece(kit.game, Ogre::Vector3(x, 0, 49), Ogre::Vector3(x + 4.0f, 0, 49), 1.2f));
        contour.addSegment(pieces.back().get());
    }
    for (TrenchLine* line : {&wall, &contour}) {
        line->setCanGoAroundStart(false);
        // With both ends closed, the only way to the target is over the lines.
        line->setCanGoAroundEnd(false);
    }
    block->addTrenchLine(&wall);
    block->addTrenchLine(&contour);
    // A network resolver holding the soldier, with a route north.
    NetworkResolver area(SPOT, Ogre::Quaternion::IDENTITY, Ogre::Vector3(30.0f, 10.0f, 40.0f), 2.0f);
    // The box takes in the soldier and both route nodes, at z = 44 and z = 60.
    area.worldBox = Ogre::AxisAlignedBox(20.0f, -5.0f, 25.0f, 50.0f, 5.0f, 65.0f);
    area.localBox = area.worldBox;
    kit.game.addNetworkResolver(area);
    RoadNetworkNode node;
    node.position = Ogre::Vector3(35.0f, 0.0f, 44.0f);
    const int32_t near = kit.groundNetwork->addNode(node);
    node.position = Ogre::Vector3(35.0f, 0.0f, 60.0f);
    const int32_t far = kit.groundNetwork->addNode(node);
    kit.groundNetwork->connectByDistance(near, far, true);

    // Just east of the pieces' joints.
    ai->getMoveTarget()->arriveAt(Ogre::Vector3(36.0f, 0.0f, 60.0f));
    EXPECT_EQ(ai->findNetworkResolver(), 0);
    for (int i = 0; i < 2; ++i) {
        ai->update(AI_STEP);
        // The wall does stand in the way, but while a route leads the soldier the lines are not
        // planned for and report a clear way.
        EXPECT_TRUE(ai->getTrenchLineSteering()->isWayClear());
        EXPECT_TRUE(ai->getContourLineSteering()->isWayClear());
        EXPECT_TRUE(ai->getNetworkSteering()->hasRoute());
    }
    EXPECT_FALSE(ai->isTrenchSteered());

    // Out of the resolver: the route goes, both lines are planned for and
    // the climb point beyond the wall (2 away) makes the soldier jump.
    kit.game.getBlockGrid().getNetworkResolvers()[0].worldBox =
        Ogre::AxisAlignedBox(200.0f, -5.0f, 200.0f, 210.0f, 5.0f, 210.0f);
    // The result is an index into the grid's resolvers, so 0 was a hit and -1 means none. The box
    // was moved in the grid's own entry, which is the one the search uses.
    EXPECT_EQ(ai->findNetworkResolver(), -1);
    // Emptied so that front below is the first request of the next step.
    kit.requests(soldier).clear();
    ai->update(AI_STEP);
    EXPECT_FALSE(ai->getNetworkSteering()->hasRoute());
    EXPECT_FALSE(ai->getTrenchLineSteering()->isWayClear());
    EXPECT_FALSE(ai->getContourLineSteering()->isWayClear());
    EXPECT_TRUE(ai->isTrenchSteered());
    EXPECT_TRUE(ai->getTrenchLineSteering()->isNearWaypoint());
    EXPECT_EQ(kit.requests(soldier).front(), "setJump 1");

    // On a platform without AI separation the contour line is left alone.
    Platform deck;
    soldier->setGroundContact(true, SPOT, Ogre::Vector3::UNIT_Y, &deck);
    ai->update(AI_STEP);
    // The platform switches off only the contour line; the wall is still planned for.
    EXPECT_TRUE(ai->getContourLineSteering()->isWayClear());
    EXPECT_FALSE(ai->getTrenchLineSteering()->isWayClear());
    deck.setAiSeparation(true);
    ai->update(AI_STEP);
    EXPECT_FALSE(ai->getContourLineSteering()->isWayClear());
}

// Runs the same crate and target twice, once in the open and once against a wall, so that the wall
// contact is what makes the difference. In the open the soldier swerves but still gains ground to
// the east.
TEST(FighterAiStep, AvoidanceSlidesAlongTheWallTheSoldierStandsAgainst) {
    AiKit kit;
    FighterAi* ai = placedAiSoldier(kit);
    Character* soldier = ai->getCharacter();
    // A crate just ahead, a little to the north of the way east.
    std::unique_ptr<StaticObject> crate =
        boxPiece(kit.game, Ogre::Vector3(35.8f, 0.0f, 45.3f), Ogre::Vector3(37.0f, 0.0f, 45.3f), 1.0f);
    kit.game.getBlockGrid().getBlock(3, 4)->addStaticObject(crate.get());
    ai->getMoveTarget()->arriveAt(SPOT + Ogre::Vector3(10.0f, 0.0f, 0.0f));
    ai->update(AI_STEP);
    EXPECT_NE(ai->getCollisionAvoidance()->getAvoidance(), Ogre::Vector3::ZERO);
    EXPECT_GT(ai->getDesiredDirection().x, 0.1f);

    // Against a wall to the east, only the share along the wall is kept.
    AiKit again;
    FighterAi* sliding = placedAiSoldier(again);
    std::unique_ptr<StaticObject> copy =
        boxPiece(again.game, Ogre::Vector3(35.8f, 0.0f, 45.3f), Ogre::Vector3(37.0f, 0.0f, 45.3f), 1.0f);
    again.game.getBlockGrid().getBlock(3, 4)->addStaticObject(copy.get());
    // A wall 10 long running north to south. It is not entered in the block, so it acts only
    // through the contact state set below.
    std::unique_ptr<StaticObject> wallBox =
        boxPiece(again.game, Ogre::Vector3(35.5f, 0.0f, 40.0f), Ogre::Vector3(35.5f, 0.0f, 50.0f), 2.0f);
    Character* leaning = sliding->getCharacter();
    leaning->setStaticObjectCollision(true);
    leaning->setCoverObject(wallBox.get());
    // Points from the wall towards the soldier, so the wall lies to the east. The part of the
    // steering along this axis is removed.
    leaning->setWallDirection(Ogre::Vector3(-1.0f, 0.0f, 0.0f));
    sliding->getMoveTarget()->arriveAt(SPOT + Ogre::Vector3(10.0f, 0.0f, 0.0f));
    sliding->update(AI_STEP);
    EXPECT_NEAR(sliding->getDesiredDirection().x, 0.0f, 1e-6f);
    // The side he slides to is left open; only a clear movement along the wall is required.
    EXPECT_GT(std::abs(sliding->getDesiredDirection().z), 0.1f);
    (void)soldier;
}

}  // namespace
