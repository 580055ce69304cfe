/*
 * Puts an AI soldier at the wheel of a car and checks when the driving state goes forward, turns
 * round, reverses out, waits for the squad or has the driver leave. A stage object ties game, car,
 * driver, squad and an empty road network together, and each step hands the same driving state to
 * a bare parent. Results are read from the active sub state, the car's control input, the decision
 * log and the recorded speech requests. The route tests add a row of road nodes and call the route
 * planning directly. Timers, route and sub state carry over between steps, so the order of orders,
 * moves and steps within a test matters.
 */
#include "ai/FighterAi.h"
#include "ai/states/DrivingStates.h"
#include "ai/steering/CollisionAvoidance.h"
#include "config/CharacterAiSpec.h"
#include "definitions/VehicleSpec.h"
#include "factions/TeamInfo.h"
#include "game/Game.h"
#include "items/Vehicle.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/AiKit.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/VehicleKit.h"
#include "tests/support/WallPiece.h"
#include "world/ObjectRegistry.h"
#include "world/RoadNetwork.h"
#include "world/StaticObject.h"
#include "world/TrenchLine.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace FighterAiStates;
using TestSupport::AI_STEP;
using TestSupport::AiKit;
using TestSupport::ParentState;
using TestSupport::SPOT;
using TestSupport::VehicleKit;

namespace {

// An AI soldier driving a two-seat car (driver and passenger, or driver
// and gunner) at the kit's spot, facing +z, leading his own squad; the
// driving state runs under a bare parent.
struct DriveStage {
    // The order counts: the car has to exist before the driver can take seat 0, and the driver
    // before the registry can make a squad around him. With the default argument the second seat
    // is a plain passenger seat, so the car has no gunner.
    explicit DriveStage(bool gunnerSeat = false) {
        VehicleSlot driverSeat, otherSeat;
        otherSeat.type = gunnerSeat ? VehicleSlot::GUNNER : VehicleSlot::PASSENGER;
        car = &vehicles.spawn(&kit.game, vehicles.defineWithSeats({driverSeat, otherSeat}), SPOT, 0);
        car->setActive(true);
        // The car is also entered in the game's own vehicle list here, next to the pointer the
        // stage keeps for the tests.
        GameTestAccess::vehicles(kit.game).push_back(car);
        ai = kit.makeAiSoldier();
        driver = ai->getCharacter();
        kit.listCharacter(driver, SPOT, kit.game.getBlockGrid().getBlock(3, 4));
        squad = kit.game.getRegistry().getOrCreateTeamInfo(driver);
        ai->setTeamInfo(squad);
        driver->setVehicle(car, 0);
        driving = parent.addSubState(std::make_unique<Driving>(ai));
        // The game gets the address of the stage's own network, so nodes a test adds later are
        // seen without setting it again.
        GameTestAccess::roadNetwork(kit.game) = &roads;
    }
    // Runs before the members are destroyed, while the game is still there to be changed: the
    // listed soldiers are released first, then the game's pointer to the stage's road network is
    // cleared so that it does not outlast the stage.
    ~DriveStage() {
        kit.releaseListed();
        GameTestAccess::roadNetwork(kit.game) = nullptr;
    }
    // The road network drivers use, empty until a test adds to it.
    RoadNetwork roads;
    // Passing the state that is already active continues it, so repeated calls run its timers down
    // and let it change its own sub states.
    void step() { parent.changeSubState(driving, AI_STEP, false); }
    // A soldier of the faction in the kit's block, listed in the game.
    Fighter* soldier(int32_t faction, const Ogre::Vector3& at) {
        return kit.placeSoldier(at, faction, kit.game.getBlockGrid().getBlock(3, 4));
    }
    // Matches a part of an entry, so a test can name just the telling words. It does not say in
    // which step the line was written.
    bool logged(const std::string& line) const {
        const auto& log = ai->getDecisionLog();
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& entry) { return entry.find(line) != std::string::npos; });
    }
    // Counts the driver's requests that begin with the phrase; whatever follows it in the request
    // is ignored. The requests pile up over the steps, so tests compare with running totals, not
    // with what the last step said.
    int said(const std::string& phrase) {
        const auto& requests = kit.requests(driver);
        return int(std::count_if(requests.begin(), requests.end(), [&](const std::string& request) {
            return request.find("sayPhrase " + phrase) == 0;
        }));
    }

    AiKit kit;
    VehicleKit vehicles;
    // Built from the address of kit.game, so kit has to stay declared above it: members are
    // initialised in the order of declaration.
    ParentState parent{&kit.game};
    Vehicle* car = nullptr;
    FighterAi* ai = nullptr;
    Character* driver = nullptr;
    TeamInfo* squad = nullptr;
    Driving* driving = nullptr;
};

// Leaving takes two stages. At a speed of 0.2 the driver gives full input against the motion and
// does not yet jump; at 0.04 he counts as stopped and wants to jump out.
TEST(DrivingStates, ABannedLeaderBrakesAndJumpsOutOnceStopped) {
    DriveStage stage;
    stage.ai->banVehicles();
    VehicleKit::setVelocity(*stage.car, Ogre::Vector3(0.0f, 0.0f, 0.2f));
    stage.step();
    EXPECT_TRUE(stage.logged("leader driver, banned from vehicles"));
    EXPECT_FLOAT_EQ(stage.car->getControlInput().z, -1.0f);
    EXPECT_FALSE(stage.ai->getWantsJump());
    VehicleKit::setVelocity(*stage.car, Ogre::Vector3(0.0f, 0.0f, 0.04f));
    stage.step();
    EXPECT_TRUE(stage.logged("vehicle brake done, jump out"));
    EXPECT_TRUE(stage.ai->getWantsJump());
}

// A driver without a squad leaves the car. One whose leader is on foot leaves too, unless that
// leader has dismounted his squad, in which case he keeps the car and drives to him.
TEST(DrivingStates, LeavingRulesOfDriversWhoseSquadOrLeaderIsGone) {
    struct Case {
        bool noLeader;
        bool dismounted;
        const char* line;  // none: he drives on
    } cases[] = {
        {true, false, "driving, leader doesn't exist, leave vehicle"},
        {false, false, "not leader driver, no squad split, leader not in vehicle, jump"},
        {false, true, nullptr},
    };
    for (const Case& c : cases) {
        DriveStage stage;
        if (c.noLeader) {
            stage.ai->setTeamInfo(nullptr);
        } else {
            // A leader on foot 30 away who may have dismounted his squad.
            Fighter* leader = stage.soldier(0, SPOT + Ogre::Vector3(30.0f, 0.0f, 0.0f));
            // The authority is set before the squad is made and the driver joins, so that this
            // soldier is the leader and the driver a mere member. The driver's AI then has to be
            // pointed at the new squad, as it still holds the one made by the stage.
            leader->getPerson()->setAuthority(1.0f);
            TeamInfo* squad = stage.kit.game.getRegistry().getOrCreateTeamInfo(leader);
            squad->join(stage.driver);
            stage.ai->setTeamInfo(squad);
            leader->setSquadDismounted(c.dismounted);
        }
        stage.step();
        if (c.line) {
            EXPECT_TRUE(stage.logged(c.line)) << c.line;
            EXPECT_TRUE(stage.ai->getWantsJump());
            EXPECT_NE(stage.driving->activeSubState(), stage.driving->getForward());
        } else {
            EXPECT_EQ(stage.driving->activeSubState(), stage.driving->getForward());
            EXPECT_FALSE(stage.ai->getWantsJump());
            // He drives to his dismounted leader.
            EXPECT_FLOAT_EQ(stage.driving->getTarget().x, SPOT.x + 30.0f);
        }
    }
}

// 0.7 of 7 friends truncates to 4: five enemies are too many, four are not.
TEST(DrivingStates, ALeaderWithoutAGunStopsToFightWhenOutnumbered) {
    for (int32_t enemies : {5, 4}) {
        DriveStage stage;
        // Six soldiers and the driver himself make the seven friends. Both sides stand within a
        // few metres of the car.
        for (int32_t i = 0; i < 6; ++i)
            stage.soldier(0, SPOT + Ogre::Vector3(3.0f, 0.0f, float(i)));
        for (int32_t i = 0; i < enemies; ++i)
            stage.soldier(1, SPOT + Ogre::Vector3(-3.0f, 0.0f, float(i)));
        stage.step();
        EXPECT_EQ(stage.logged("stop to fight"), enemies == 5) << enemies;
    }
}

TEST(DrivingStates, StuckTimeStartsReversingAndRepeatedReportsBan) {
    DriveStage stage;
    stage.driving->setLeaveAtDestination(false);
    // Far longer than the ten seconds or so that the loop below simulates, so this time cannot run
    // out between the reports.
    stage.kit.aiSpec().VEHICLE_STUCK_SHORT_TIME = 100.0f;
    stage.step();
    // Each round forces the stuck time to 1.6, which starts the reversing and one complaint. The
    // first three reports leave him allowed to use vehicles; the fourth takes that away, and the
    // loop ends there without waiting for the reverse to finish.
    for (int32_t report = 1; report <= 4; ++report) {
        stage.driving->setStuckTime(1.6f);
        stage.step();
        ASSERT_EQ(stage.driving->activeSubState(), stage.driving->getStuck()) << report;
        EXPECT_FLOAT_EQ(stage.car->getControlInput().z, -1.0f);
        EXPECT_EQ(stage.said("Uh, I can't drive this thing"), report);
        EXPECT_EQ(stage.ai->mayUseVehicles(), report < 4);
        if (report == 4)
            break;
        // Three seconds of reverse, then it ends.
        int steps = 1;
        // The count starts at 1 because the step that began the reverse belongs to it. The limit
        // of 100 keeps a reverse that does not end from hanging the test.
        while (stage.driving->activeSubState() == stage.driving->getStuck() && steps < 100) {
            stage.step();
            ++steps;
        }
        EXPECT_EQ(steps, 34) << report;
    }
}

// The car faces +z. A goal straight behind starts the turn, while one at (30, -2), just behind the
// beam, does not: its cosine to the heading is about -0.07, which ordinary steering is left to
// handle.
TEST(DrivingStates, ATargetBehindStartsTheThreePointTurnUntilItIsAhead) {
    struct Case {
        Ogre::Vector3 goal;
        bool turns;
    } cases[] = {
        {Ogre::Vector3(0.0f, 0.0f, -30.0f), true},
        {Ogre::Vector3(30.0f, 0.0f, -2.0f), false},
        {Ogre::Vector3(0.0f, 0.0f, 30.0f), false},
    };
    for (const Case& c : cases) {
        DriveStage stage;
        stage.driving->setLeaveAtDestination(false);
        stage.driver->getPerson()->orderMove(SPOT + c.goal, 2);
        stage.step();
        EXPECT_EQ(stage.driving->activeSubState() == stage.driving->getTurning(), c.turns) << c.goal;
    }
    // Once turning, the turn goes on while the target lies outside the
    // forward cone (c below 0.4), and stops when it comes inside.
    DriveStage stage;
    stage.driving->setLeaveAtDestination(false);
    stage.driver->getPerson()->orderMove(SPOT + Ogre::Vector3(0.0f, 0.0f, -30.0f), 2);
    stage.step();
    ASSERT_EQ(stage.driving->activeSubState(), stage.driving->getTurning());
    // The target lies exactly behind, with no offset to either side, so this pins the side taken
    // in a tie.
    EXPECT_FLOAT_EQ(stage.driving->getTurning()->getTurnDirection(), 1.0f);
    // Straight abeam the cosine is 0, below 0.4, so the running turn goes on, although a goal in
    // nearly this direction did not start one above. The gap between starting and stopping keeps
    // the driver from flipping between the two states.
    stage.driver->getPerson()->orderMove(SPOT + Ogre::Vector3(30.0f, 0.0f, 0.0f), 2);
    stage.step();
    EXPECT_EQ(stage.driving->activeSubState(), stage.driving->getTurning());
    // Here the cosine is 30 / 30.4, about 0.99, well inside the cone, so the turn gives way to
    // driving forward.
    stage.driver->getPerson()->orderMove(SPOT + Ogre::Vector3(5.0f, 0.0f, 30.0f), 2);
    stage.step();
    EXPECT_EQ(stage.driving->activeSubState(), stage.driving->getForward());
}

// The distance named is |dx| + |dz|: 30 + 10 = 40 waits, 50 + 10 = 60 does not. In a straight line
// these are 31.6 and 51, on the same sides of fifty, so the test does not tell the two measures
// apart.
TEST(DrivingStates, AnAiLeadersCarWaitsForMembersOnFootWithinFifty) {
    for (float distance : {40.0f, 60.0f}) {
        DriveStage stage;
        Fighter* member = stage.soldier(0, SPOT + Ogre::Vector3(distance - 10.0f, 0.0f, 10.0f));
        stage.squad->join(member);
        stage.step();
        const bool waits = distance < 50.0f;
        EXPECT_EQ(stage.driving->activeSubState() == stage.driving->getWaitingForTeam(), waits) << distance;
        EXPECT_EQ(stage.said("Waiting for squad"), waits ? 1 : 0);
    }
}

TEST(DrivingStates, SquadAndWarningLinesAreThrottled) {
    DriveStage stage;
    // Without squad members the squad line is never said.
    stage.step();
    stage.driving->sayToSquad("Hold on");
    EXPECT_EQ(stage.said("Hold on"), 0);
    // With a squad to hear him the first call speaks and the second is swallowed by the timer.
    stage.driver->setSquadMemberCount(2);
    stage.driving->sayToSquad("Hold on");
    stage.driving->sayToSquad("Hold on");
    // Said right after the squad line and still heard, so the warning runs on a timer of its own.
    stage.driving->sayWarning("about to drive over a friendly");
    stage.driving->sayWarning("about to drive over a friendly");
    EXPECT_EQ(stage.said("Hold on"), 1);
    EXPECT_EQ(stage.said("about to drive over a friendly"), 1);
    // The timers run down in the state's update: 5 s is 56 steps.
    for (int i = 0; i < 56; ++i)
        stage.step();
    stage.driving->sayToSquad("Hold on");
    stage.driving->sayWarning("about to drive over a friendly");
    EXPECT_EQ(stage.said("Hold on"), 2);
    EXPECT_EQ(stage.said("about to drive over a friendly"), 2);
}

// The same spot 3 ahead is tried with a friend at 0.2, an enemy at 0.2 and a friend at 0.05. Both
// conditions are needed: the man must be of the driver's side and the car must really be moving.
TEST(DrivingStates, AFriendOnFootAheadOfAMovingVehicleWarnsAnEnemyDoesNot) {
    struct Case {
        int32_t faction;
        float speed;
        bool warned;
    } cases[] = {{0, 0.2f, true}, {1, 0.2f, false}, {0, 0.05f, false}};
    for (const Case& c : cases) {
        DriveStage stage;
        stage.driving->setLeaveAtDestination(false);
        stage.driver->getPerson()->orderMove(SPOT + Ogre::Vector3(0.0f, 0.0f, 60.0f), 2);
        stage.step();
        // Steering, speed and the soldier are set after the step, and the obstacle check is then
        // called directly, so it judges exactly this arrangement and not what the step left
        // behind.
        stage.car->steer(Ogre::Vector3(0.0f, 0.0f, 1.0f));
        VehicleKit::setVelocity(*stage.car, Ogre::Vector3(0.0f, 0.0f, c.speed));
        stage.soldier(c.faction, SPOT + Ogre::Vector3(0.0f, 0.0f, 3.0f));
        stage.driving->checkObstacles(stage.kit.game.getBlockGrid(), AI_STEP);
        EXPECT_EQ(stage.driving->isAboutToDriveOverFriendly(), c.warned) << c.faction << " " << c.speed;
    }
}

// The first step runs with an order 60 ahead. Then the squad is taken away and the car moved, so a
// target or destination kept from before would differ from the car's new position and show up.
TEST(DrivingStates, WithoutALeaderTheRouteStaysAtTheVehicle) {
    DriveStage stage;
    stage.driver->getPerson()->orderMove(SPOT + Ogre::Vector3(0.0f, 0.0f, 60.0f), 2);
    stage.step();
    stage.ai->setTeamInfo(nullptr);
    stage.car->moveTo(SPOT + Ogre::Vector3(1.0f, 0.0f, 2.0f));
    stage.driving->updateRoute();
    EXPECT_EQ(stage.driving->getTarget(), stage.car->getPosition());
    EXPECT_EQ(stage.driving->getDestination(), stage.car->getPosition());
    EXPECT_TRUE(stage.driving->getRoute().empty());
}

// Nodes along x at z = 45: 0 at x 40, 1 at 80, 2 at 120, 3 at 160; the
// car stands 20 before the first.
struct RouteStage : public DriveStage {
    RouteStage() {
        driving->setLeaveAtDestination(false);
        for (float x : {40.0f, 80.0f, 120.0f, 160.0f}) {
            RoadNetworkNode node;
            node.position = Ogre::Vector3(x, 0.0f, 45.0f);
            // Ids follow the order of adding, 0 to 3, which the connections below and the expected
            // routes rely on.
            roads.addNode(node);
        }
        for (int32_t i = 0; i < 3; ++i)
            roads.connectByDistance(i, i + 1, true);
        // At (20, 45) facing +x, along the road.
        car->moveTo(START);
        // The car was spawned facing +z; a quarter turn about y carries that onto +x.
        VehicleKit::turn(*car, Ogre::Quaternion(Ogre::Degree(90.0f), Ogre::Vector3::UNIT_Y));
    }
    // Initialised before the constructor body runs, which already uses it to place the car.
    const Ogre::Vector3 START{20.0f, 0.0f, 45.0f};
};

TEST(DrivingStates, RoutesFollowTheRoadAndAreKeptForSmallGoalMoves) {
    RouteStage stage;
    Person* person = stage.driver->getPerson();
    person->orderMove(Ogre::Vector3(160.0f, 0.0f, 45.0f), 2);
    stage.driving->updateRoute();
    // The car stands before node 0, which it keeps.
    EXPECT_EQ(stage.driving->getRoute(), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(stage.driving->getDestination(), person->getOrderTarget());
    // A goal 4 (Manhattan) away keeps the route; 6 away replans.
    stage.driving->updateRoute();
    // 2 along x and 2 along z make 4, so the route stays, and with it the old destination: the
    // small shift is not followed.
    person->orderMove(Ogre::Vector3(158.0f, 0.0f, 47.0f), 2);
    stage.driving->updateRoute();
    EXPECT_EQ(stage.driving->getDestination(), Ogre::Vector3(160.0f, 0.0f, 45.0f));
    // Between the first two nodes the first one is dropped.
    stage.car->moveTo(Ogre::Vector3(60.0f, 0.0f, 45.0f));
    // From the kept destination at (160, 45) this is 2 + 4 = 6, so the route is planned anew. The
    // car now stands at x 60, past node 0 at 40 and before node 1 at 80.
    person->orderMove(Ogre::Vector3(162.0f, 0.0f, 49.0f), 2);
    stage.driving->updateRoute();
    EXPECT_EQ(stage.driving->getRoute(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(stage.driving->getDestination(), person->getOrderTarget());
}

TEST(DrivingStates, AStartNodeBehindAWallIsPassedOverForTheNextNearest) {
    // Outlive the stage's blocks, which keep pointing at the line.
    std::unique_ptr<StaticObject> piece;
    TrenchLine line;
    RouteStage stage;
    // A wall across x = 30 between the car and node 0; node 4 lies 35 off
    // the road to the south and joins node 1.
    piece = TestSupport::makeWallPiece(&stage.kit.game, Ogre::Vector3(30.0f, 0.0f, 40.0f),
                                       Ogre::Vector3(30.0f, 0.0f, 50.0f), 2.0f);
    line.addSegment(piece.get());
    piece->setTrenchLine(&line);
    for (int32_t column : {2, 3})
        stage.kit.game.getBlockGrid().getBlock(column, 4)->addTrenchLine(&line);
    RoadNetworkNode south;
    south.position = Ogre::Vector3(20.0f, 0.0f, 80.0f);
    // Becomes id 4. From the car at (20, 45) node 0 is 20 away but behind the wall, this one 35
    // and node 1 is 60, so it is the next nearest. Its link to node 1 gives it a way to the goal.
    const int32_t id = stage.roads.addNode(south);
    stage.roads.connectByDistance(id, 1, true);
    stage.driver->getPerson()->orderMove(Ogre::Vector3(160.0f, 0.0f, 45.0f), 2);
    stage.driving->updateRoute();
    ASSERT_FALSE(stage.driving->getRoute().empty());
    EXPECT_EQ(stage.driving->getRoute().front(), id);
}

TEST(DrivingStates, AFarDetourWithoutWallsDrivesStraight) {
    RouteStage stage;
    // The ordered point lies 40 beside the car; by the road it is 20 to the
    // first node and 44.7 from there, more than 1.4 times 40.
    const Ogre::Vector3 goal = stage.START + Ogre::Vector3(0.0f, 0.0f, 40.0f);
    // By the road the way is 20 + 44.7 = 64.7, while 1.4 times the direct 40 is 56. The detour is
    // too long, so the route stays empty and target and destination are both the ordered point
    // itself.
    stage.driver->squadCommand(true, goal, 1);
    stage.driving->updateRoute();
    EXPECT_TRUE(stage.driving->getRoute().empty());
    EXPECT_EQ(stage.driving->getDestination(), goal);
    EXPECT_EQ(stage.driving->getTarget(), goal);
}

// Calls the input calculation alone, on a car without a driver. The car faces +z, so positive z is
// forward and x is the steering.
TEST(DrivingStates, DriveInputBrakesReversesAndHoldsTheApproachSpeed) {
    AiKit kit;
    VehicleKit vehicles;
    Vehicle& car = vehicles.spawn(&kit.game, vehicles.define(), SPOT);
    ASSERT_NEAR(car.getMaxStepSpeed(), 20.0f / 60.0f, 1e-6f);
    // About 0.333. The limit 20 away is then 0.04 + 0.293 / 2, about 0.187. The three speeds tried
    // against it are about 0.177, 0.224 and 0.243: under the limit he accelerates, a little above
    // it he coasts with no input, and further above he brakes fully.
    const float m = car.getMaxStepSpeed();
    struct Case {
        Ogre::Vector3 toTarget;
        float speed;  // along +z
        // In this table 0 marks the approach to the last node, 1 the other cases.
        float factor;
        // Zero stands for no obstacle. Otherwise the sign of x gives the side to steer to: -0.4
        // becomes full lock at -1, and 0.4 becomes 1. The speed decides the rest: at 0.2 he
        // brakes, at 0.1 he keeps the gentle 0.3 forward.
        Ogre::Vector3 avoid;
        Ogre::Vector3 expected;
    } cases[] = {
        // Under 2 away: brake against the motion.
        {Ogre::Vector3(0.0f, 0.0f, 1.5f), 0.2f, 1.0f, Ogre::Vector3::ZERO, Ogre::Vector3(0.0f, 0.0f, -1.0f)},
        // Straight behind within 22: gentle reverse.
        {Ogre::Vector3(0.0f, 0.0f, -10.0f), 0.0f, 1.0f, Ogre::Vector3::ZERO, Ogre::Vector3(0.0f, 0.0f, -0.3f)},
        {Ogre::Vector3(0.0f, 0.0f, 30.0f), 0.0f, 1.0f, Ogre::Vector3::ZERO, Ogre::Vector3(0.0f, 0.0f, 0.3f)},
        // Toward the last node: 20 away the limit is 0.04 + (m - 0.04) / 2.
        {Ogre::Vector3(0.0f, 0.0f, 20.0f), 0.95f * (0.04f + (m - 0.04f) * 0.5f), 0.0f, Ogre::Vector3::ZERO,
         Ogre::Vector3(0.0f, 0.0f, 0.3f)},
        {Ogre::Vector3(0.0f, 0.0f, 20.0f), 1.2f * (0.04f + (m - 0.04f) * 0.5f), 0.0f, Ogre::Vector3::ZERO,
         Ogre::Vector3(0.0f, 0.0f, 0.0f)},
        {Ogre::Vector3(0.0f, 0.0f, 20.0f), 1.3f * (0.04f + (m - 0.04f) * 0.5f), 0.0f, Ogre::Vector3::ZERO,
         Ogre::Vector3(0.0f, 0.0f, -1.0f)},
        // An obstacle: full lock away, braking when fast.
        {Ogre::Vector3(0.0f, 0.0f, 30.0f), 0.2f, 1.0f, Ogre::Vector3(-0.4f, 0.0f, 3.0f),
         Ogre::Vector3(-1.0f, 0.0f, -1.0f)},
        {Ogre::Vector3(0.0f, 0.0f, 30.0f), 0.1f, 1.0f, Ogre::Vector3(0.4f, 0.0f, 3.0f), Ogre::Vector3(1.0f, 0.0f, 0.3f)},
    };
    for (const Case& c : cases) {
        VehicleKit::setVelocity(car, Ogre::Vector3(0.0f, 0.0f, c.speed));
        // The call takes the way to the target and returns the input in the same vector, so it
        // works on a copy and the case stays intact for the messages.
        Ogre::Vector3 input = c.toTarget;
        DrivingForward::computeDriveInput(&car, input, c.factor, c.avoid);
        EXPECT_NEAR(input.x, c.expected.x, 1e-4f) << c.toTarget << " " << c.speed;
        EXPECT_NEAR(input.z, c.expected.z, 1e-4f) << c.toTarget << " " << c.speed;
    }
    // A tracked vehicle blends the escape into its steering instead.
    car.getSpec()->tracked = true;
    VehicleKit::setVelocity(car, Ogre::Vector3(0.0f, 0.0f, 0.2f));
    Ogre::Vector3 input(0.0f, 0.0f, 30.0f);
    DrivingForward::computeDriveInput(&car, input, 1.0f, Ogre::Vector3(-0.4f, 0.0f, 3.0f));
    EXPECT_NEAR(input.x, -0.4f, 1e-4f);
    EXPECT_NEAR(input.z, 0.3f, 1e-4f);
}

TEST(DrivingStates, APassengerLeaderIsAskedWhereToOnceAndOrdersAreAcknowledged) {
    DriveStage stage;
    stage.driving->setLeaveAtDestination(false);
    // A passenger leading his own squad, as strong as the driver's leader.
    Fighter* chief = stage.soldier(0, SPOT);
    // Made for its effect: the chief gets a squad of his own and so counts as a leader, not as a
    // member of the driver's squad.
    TeamInfo* chiefSquad = stage.kit.game.getRegistry().getOrCreateTeamInfo(chief);
    (void)chiefSquad;
    chief->setVehicle(stage.car, 1);
    // Several steps, so that asking again in each of them would show in the count.
    for (int i = 0; i < 3; ++i)
        stage.step();
    EXPECT_EQ(stage.said("Where to, chief?"), 1);
    EXPECT_TRUE(stage.driving->getAskedWhereTo());

    // A member driving for his leader acknowledges the leader's crew order
    // once it gives a route.
    DriveStage member;
    // Two nodes straight ahead of the car, at 50 and 100. The order goes to 110, so the route
    // takes both nodes and the destination lies 10 past the last one.
    for (float z : {50.0f, 100.0f}) {
        RoadNetworkNode node;
        node.position = SPOT + Ogre::Vector3(0.0f, 0.0f, z);
        member.roads.addNode(node);
    }
    member.roads.connectByDistance(0, 1, true);
    Fighter* leader = member.soldier(0, SPOT);
    // Set before the squad is made and joined, so that the passenger leads and the driver is the
    // member who takes his order.
    leader->getPerson()->setAuthority(1.0f);
    TeamInfo* squad = member.kit.game.getRegistry().getOrCreateTeamInfo(leader);
    squad->join(member.driver);
    member.ai->setTeamInfo(squad);
    leader->setVehicle(member.car, 1);
    leader->squadCommand(true, SPOT + Ogre::Vector3(0.0f, 0.0f, 110.0f), 1);
    member.step();
    member.step();
    EXPECT_EQ(member.said("Yes sir"), 1);
    EXPECT_EQ(member.driving->getDestination(), SPOT + Ogre::Vector3(0.0f, 0.0f, 110.0f));
    EXPECT_EQ(member.driving->getRoute(), (std::vector<int32_t>{0, 1}));
}

}  // namespace
