/*
 * Checks how a mover is steered along a road network: which nodes the route holds, when it is
 * planned again and which way compute() points. The tests lay out nodes, set a goal, run one step
 * at a time and move the owner by hand, so a distance in a test is exact. The expected vector is
 * the plain difference between the next point and the owner, not a unit vector. Route, planned
 * goal and replan timer live on from step to step, so the order of calls within a test matters.
 * Many tests switch periodic replanning off to leave the effect they look at as the sole cause of
 * a change.
 */
#include "ai/steering/NetworkSteering.h"
#include "game/Game.h"
#include "items/Vehicle.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SteerMover.h"
#include "tests/support/VectorExpect.h"
#include "tests/support/VehicleKit.h"
#include "world/NetworkResolver.h"
#include "world/RoadNetwork.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"

#include <OgreMatrix4.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

using TestSupport::expectNear;

namespace {

using TestSupport::DT;

// A flat 300 by 300 world of 10-unit blocks, a network built by the test and
// the owner at (100, 0, 100).
class NetworkSteeringTest : public ::testing::Test {
protected:
    // The grid's address is taken first and the grid filled afterwards. The steering is activated
    // last, once it has an owner and a network.
    NetworkSteeringTest() : steering(&game.getBlockGrid()) {
        GameTestAccess::buildFlatGrid(game, 300.0f, 0.0f);
        steering.setOwner(&owner);
        steering.setRoadNetwork(&network);
        steering.activate();
    }

    // Nodes linked one after the other, both ways; the ids in order.
    std::vector<int32_t> chain(std::initializer_list<Ogre::Vector3> points) {
        std::vector<int32_t> ids;
        for (const Ogre::Vector3& point : points) {
            RoadNetworkNode node;
            node.position = point;
            ids.push_back(network.addNode(node));
            // The first point has nothing before it to be linked to, so three points give two
            // links.
            if (ids.size() > 1)
                network.connectByDistance(ids[ids.size() - 2], ids.back(), true);
        }
        return ids;
    }

    // A wall 0.5 deep and 2 high across x at x = 100.75, from z0 to z1, in
    // the owner's block.
    StaticObject* wall(float z0, float z1) {
        // The box lies along its own x axis and is turned by 90 degrees to run along z. wall(98,
        // 102) has a half length of 2 and its centre at z = 100, and fills x from 100.5 to 101.
        pieces.emplace_back(new StaticObject(&game));
        StaticObject* object = pieces.back().get();
        object->setShapeType(StaticObject::SHAPE_BOX);
        const float half = 0.5f * (z1 - z0);
        object->setLocalBox(Ogre::AxisAlignedBox(-half, 0.0f, -0.25f, half, 2.0f, 0.25f));
        Ogre::Matrix4 transform;
        transform.makeTransform(Ogre::Vector3(100.75f, 0.0f, 0.5f * (z0 + z1)), Ogre::Vector3::UNIT_SCALE,
                                Ogre::Quaternion(Ogre::Degree(90.0f), Ogre::Vector3::UNIT_Y));
        object->setTransform(transform, true);
        // The wall is listed in the one block the owner stands in at this moment, so a test has to
        // move the owner before it builds the wall.
        game.getBlockGrid().getBlockAt(owner.position)->addStaticObject(object);
        return object;
    }

    // The owner's resolver: 40 by 60 round (100, 0, 120).
    void addResolver() {
        NetworkResolver area(Ogre::Vector3(100.0f, 0.0f, 120.0f), Ogre::Quaternion::IDENTITY,
                             Ogre::Vector3(40.0f, 10.0f, 60.0f), 2.0f);
        // The boxes and the transform are filled in by hand and must agree with the centre and
        // size above: 100 plus or minus 20, 120 plus or minus 30, and a shift by minus the centre
        // from world to local.
        area.worldBox = Ogre::AxisAlignedBox(80.0f, -5.0f, 90.0f, 120.0f, 5.0f, 150.0f);
        area.localBox = Ogre::AxisAlignedBox(-20.0f, -5.0f, -30.0f, 20.0f, 5.0f, 30.0f);
        area.inverseTransform.makeTrans(-100.0f, 0.0f, -120.0f);
        game.addNetworkResolver(area);
        steering.setResolverIndex(0);
    }

    // One step of a mover that names its goal each time. Calling it again with the same goal
    // carries on with the route.
    Ogre::Vector3 go(const Ogre::Vector3& goal) {
        steering.setGoal(goal);
        return steering.compute(DT);
    }

    TestSupport::LogCapture capture;
    Game game{nullptr};
    RoadNetwork network;
    TestSupport::SteerMover owner{Ogre::Vector3(100.0f, 0.0f, 100.0f)};
    // Declared after the game, the network and the owner, whose addresses it holds, so that it is
    // destroyed before them.
    SteeringBehaviours::NetworkSteering steering;
    std::vector<std::unique_ptr<StaticObject>> pieces;
};

TEST_F(NetworkSteeringTest, WithoutRouteOrGoalThereIsNothingToFollow) {
    // The network has nodes, so the zero result comes from the lack of a goal and not from an
    // empty network.
    chain({{100, 0, 110}, {100, 0, 120}});
    EXPECT_EQ(steering.compute(DT), Ogre::Vector3::ZERO);
    EXPECT_FALSE(steering.hasRoute());
}

TEST_F(NetworkSteeringTest, ReachedNodesAreDroppedSeveralInOneStep) {
    // The owner stands at x = 100, so the first three nodes, at most 0.6 away, are dropped
    // together, and the vector leads to the fourth, 10 ahead.
    const std::vector<int32_t> ids = chain({{100, 0, 100}, {100.3f, 0, 100}, {100.6f, 0, 100}, {110, 0, 100}});
    expectNear(go(Ogre::Vector3(110.0f, 0.0f, 101.0f)), Ogre::Vector3(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(steering.getRoute(), std::vector<int32_t>{ids[3]});
    EXPECT_FLOAT_EQ(steering.getReplanTimer(), 0.0f);
    EXPECT_FALSE(steering.isJumpLeg());

    // The last node dropped is still steered to in that step, then the
    // planned goal.
    owner.position = Ogre::Vector3(109.5f, 0.0f, 100.0f);
    expectNear(go(Ogre::Vector3(110.0f, 0.0f, 101.0f)), Ogre::Vector3(0.5f, 0.0f, 0.0f));
    EXPECT_FALSE(steering.hasRoute());
    // The route is empty by now, so this leads from (109.5, 0, 100) to the goal at (110, 0, 101).
    expectNear(go(Ogre::Vector3(110.0f, 0.0f, 101.0f)), Ogre::Vector3(0.5f, 0.0f, 1.0f));
}

TEST_F(NetworkSteeringTest, ANodeNearByButBehindAWallIsSteeredTo) {
    steering.setPeriodicReplan(false);
    // Planned from 5 short of the first node, so that it is not dropped at once and the route
    // starts out whole.
    owner.position = Ogre::Vector3(101.5f, 0.0f, 95.0f);
    const std::vector<int32_t> ids = chain({{101.5f, 0, 100}, {101.5f, 0, 130}});
    const Ogre::Vector3 goal(101.5f, 0.0f, 131.0f);
    go(goal);
    ASSERT_EQ(steering.getRoute(), ids);

    owner.position = Ogre::Vector3(100.0f, 0.0f, 100.0f);
    StaticObject* blocking = wall(98.0f, 102.0f);
    // The node is 1.5 away, near enough to be dropped, but the wall between x 100.5 and 101 cuts
    // off the straight way, so it stays the next point.
    expectNear(go(goal), Ogre::Vector3(1.5f, 0.0f, 0.0f));
    EXPECT_EQ(steering.getRoute(), ids);
    // Without the wall it is passed.
    blocking->setIntact(false);
    // The same distance now counts as reached, and the vector leads to the second node at (101.5,
    // 0, 130).
    expectNear(go(goal), Ogre::Vector3(1.5f, 0.0f, 30.0f));
}

TEST_F(NetworkSteeringTest, NoStraightWayToANearbyNodeKeepsTheOldRoute) {
    steering.setPeriodicReplan(false);
    const std::vector<int32_t> ids = chain({{103, 0, 100}, {103, 0, 110}, {103, 0, 140}});
    go(Ogre::Vector3(103.0f, 0.0f, 141.0f));
    ASSERT_EQ(steering.getRoute(), ids);
    // Cuts off all three nodes. Even the line to (103, 0, 140) has only come to about z = 107 when
    // it meets the wall at x = 100.5.
    wall(80.0f, 120.0f);
    // The goal moved back to the middle node: no start node in sight.
    go(Ogre::Vector3(103.0f, 0.0f, 111.0f));
    EXPECT_EQ(steering.getRoute(), ids);
    // The new goal counts as planned although no new route was found.
    expectNear(steering.getPlannedGoal(), Ogre::Vector3(103.0f, 0.0f, 111.0f));
}

TEST_F(NetworkSteeringTest, OnlyAGoalMovedMoreThanFiveReplans) {
    steering.setPeriodicReplan(false);
    chain({{102, 0, 100}, {102, 0, 110}, {102, 0, 140}});
    go(Ogre::Vector3(110.0f, 0.0f, 140.0f));
    // The move is 3 along x and 4 along z, exactly 5, which is not yet enough.
    go(Ogre::Vector3(113.0f, 0.0f, 144.0f));
    expectNear(steering.getPlannedGoal(), Ogre::Vector3(110.0f, 0.0f, 140.0f));
    // The distance is measured from the goal last planned for, not from the goal of the step
    // before: about 5.08 from (110, 0, 140), though only 0.1 from the last one.
    go(Ogre::Vector3(113.0f, 0.0f, 144.1f));
    expectNear(steering.getPlannedGoal(), Ogre::Vector3(113.0f, 0.0f, 144.1f));
}

TEST_F(NetworkSteeringTest, PeriodicReplanningFollowsTheTimer) {
    const std::vector<int32_t> ids = chain({{100, 0, 100}, {102, 0, 110}, {102, 0, 140}});
    const Ogre::Vector3 goal(102.0f, 0.0f, 141.0f);
    go(goal);
    // The first node was dropped: the timer starts again.
    EXPECT_FLOAT_EQ(steering.getReplanTimer(), 0.0f);
    // Sixteen steps stay within the limit; the step after the owner is moved is the one that
    // passes it.
    for (int i = 0; i < 16; ++i)
        go(goal);
    EXPECT_NEAR(steering.getReplanTimer(), 16 * DT, 1e-4f);
    // Past 1.5 it plans again, from the node it can see nearest.
    owner.position = Ogre::Vector3(102.0f, 0.0f, 120.0f);
    go(goal);
    EXPECT_FLOAT_EQ(steering.getReplanTimer(), 0.0f);
    // The middle node is 10 behind the owner and the last one 20 ahead, so the new route starts
    // with the nearer one although it leads back.
    EXPECT_EQ(steering.getRoute(), (std::vector<int32_t>{ids[1], ids[2]}));

    // Switched off, the timer stands still.
    steering.setPeriodicReplan(false);
    go(goal);
    go(goal);
    EXPECT_FLOAT_EQ(steering.getReplanTimer(), 0.0f);
}

TEST_F(NetworkSteeringTest, APlanBetweenTheSameNodesFollowsTheNetworkAsItIsNow) {
    steering.setPeriodicReplan(false);
    // Three sides of a rectangle: 30 + 43 + 30 = 103 from the first node to the last, where a
    // direct link would be 43. The first node is 3 from the owner and so is not dropped.
    const std::vector<int32_t> ids = chain({{100, 0, 97}, {130, 0, 97}, {130, 0, 140}, {100, 0, 140}});
    go(Ogre::Vector3(100.0f, 0.0f, 141.0f));
    ASSERT_EQ(steering.getRoute(), ids);
    steering.replan();
    EXPECT_EQ(steering.getRoute(), ids);

    // A shortcut between the same two ends is taken, and once it is gone
    // the long way again.
    network.connectByDistance(ids[0], ids[3], true);
    // Neither the goal nor the end nodes have changed, so a route remembered by its ends alone
    // would be out of date here.
    steering.replan();
    EXPECT_EQ(steering.getRoute(), (std::vector<int32_t>{ids[0], ids[3]}));
    // A link made both ways is taken out one direction at a time.
    network.removeConnection(ids[0], ids[3]);
    network.removeConnection(ids[3], ids[0]);
    steering.replan();
    EXPECT_EQ(steering.getRoute(), ids);

    // The same ends on another network.
    RoadNetwork straight;
    // The copies must get the same ids, or the routes on the two networks could not be compared.
    for (const int32_t id : ids)
        EXPECT_EQ(straight.addNode(network.getNode(id)), id);
    straight.connectByDistance(ids[0], ids[3], true);
    steering.setRoadNetwork(&straight);
    // Start and end have the same ids as before, so the plan has to take into account which
    // network it was made on.
    steering.replan();
    EXPECT_EQ(steering.getRoute(), (std::vector<int32_t>{ids[0], ids[3]}));
}

TEST_F(NetworkSteeringTest, AGoalInsideTheOwnersResolverEndsAtItsNearestNode) {
    const std::vector<int32_t> ids = chain({{102, 0, 100}, {102, 0, 110}, {102, 0, 140}});
    addResolver();
    // The goal lies within x 80 to 120 and z 90 to 150. The plan ends at the node about 8.5 away
    // from it, and that node's position takes the place of the goal.
    go(Ogre::Vector3(110.0f, 0.0f, 143.0f));
    EXPECT_EQ(steering.getRoute().back(), ids[2]);
    expectNear(steering.getPlannedGoal(), Ogre::Vector3(102.0f, 0.0f, 140.0f));

    // Outside the resolver the goal itself stays.
    steering.clearRoute();
    steering.setResolverIndex(0);
    // x = 125 lies beyond the edge of the box at 120.
    go(Ogre::Vector3(125.0f, 0.0f, 143.0f));
    expectNear(steering.getPlannedGoal(), Ogre::Vector3(125.0f, 0.0f, 143.0f));
}

// A seat or a gun between the nodes of a resolver: from the nearest node on,
// the network leaves the last stretch to the move target, also after a
// periodic replan, unless a wall stands in the way.
TEST_F(NetworkSteeringTest, AGoalOffTheNodesOfTheResolverIsLeftToTheMoveTarget) {
    chain({{96, 0, 100}, {96, 0, 110}});
    addResolver();
    const Ogre::Vector3 seat(99.0f, 0.0f, 111.5f);
    owner.position = Ogre::Vector3(96.0f, 0.0f, 100.0f);
    // The owner stands on the first node, which is dropped, and is led to (96, 0, 110), the node
    // nearest the seat.
    expectNear(go(seat), Ogre::Vector3(0.0f, 0.0f, 10.0f));
    expectNear(steering.getPlannedGoal(), Ogre::Vector3(96.0f, 0.0f, 110.0f));

    // Three points on the way from that node to the seat; at each of them the network must stay
    // out of the way.
    for (const Ogre::Vector3& position : {Ogre::Vector3(96.2f, 0.0f, 109.9f), Ogre::Vector3(97.5f, 0.0f, 110.7f),
                                          Ogre::Vector3(98.8f, 0.0f, 111.4f)}) {
        owner.position = position;
        // Twenty steps are more than the replan timer needs to run out, so the zero has to hold
        // across a new plan as well.
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(go(seat), Ogre::Vector3::ZERO) << position;
    }

    // Come round the other side, with a wall between him and the seat.
    owner.position = Ogre::Vector3(101.5f, 0.0f, 110.7f);
    StaticObject* blocking = wall(108.0f, 114.0f);
    // The wall stands at x 100.5 to 101, between the owner at 101.5 and the seat at 99, so the
    // network has to lead him on.
    EXPECT_NE(go(seat), Ogre::Vector3::ZERO);
    blocking->setIntact(false);
    EXPECT_EQ(go(seat), Ogre::Vector3::ZERO);
}

TEST_F(NetworkSteeringTest, AClimbingLinkIsJumpedNearItsEnd) {
    RoadNetworkNode node;
    node.position = Ogre::Vector3(100.0f, 0.0f, 100.0f);
    const int32_t start = network.addNode(node);
    // Both nodes are at height 0, so it is the link's own data that makes this leg a jump.
    node.position = Ogre::Vector3(102.4f, 0.0f, 100.0f);
    const int32_t top = network.addNode(node);
    network.connectBoth(start, top, 2.4f, 5.0f, true);
    go(Ogre::Vector3(103.0f, 0.0f, 100.0f));
    EXPECT_TRUE(steering.isJumpLeg());
    // The end of the link is 2.4 away here and 2.8 from the second position, which is still on the
    // jump leg but too early to jump.
    EXPECT_TRUE(steering.isAtJump());

    owner.position = Ogre::Vector3(99.6f, 0.0f, 100.0f);
    go(Ogre::Vector3(103.0f, 0.0f, 100.0f));
    EXPECT_TRUE(steering.isJumpLeg());
    EXPECT_FALSE(steering.isAtJump());
}

TEST_F(NetworkSteeringTest, ANodeUnderAnAvoidedVehicleIsSkipped) {
    steering.setPeriodicReplan(false);
    const std::vector<int32_t> ids = chain({{100, 0, 100}, {110, 0, 100}, {140, 0, 100}});
    go(Ogre::Vector3(141.0f, 0.0f, 100.0f));
    // The owner stands on the first node, so it is gone from the route; the second is still there
    // before the truck comes.
    ASSERT_EQ(steering.getRoute().front(), ids[1]);

    TestSupport::VehicleKit vehicles;
    VehicleSpec& spec = vehicles.define();
    spec.collisionBox = Ogre::AxisAlignedBox(-2.0f, 0.0f, -1.5f, 2.0f, 3.0f, 1.5f);
    // The box reaches 2 either way from x = 109, so it covers the node at x = 110 but not the one
    // at 140.
    Vehicle& truck = vehicles.spawn(&game, spec, Ogre::Vector3(109.0f, 0.0f, 100.0f));
    steering.setAvoidedVehicle(&truck);
    // The covered node is taken out of the route and the same step already leads to the last one,
    // 40 ahead.
    expectNear(go(Ogre::Vector3(141.0f, 0.0f, 100.0f)), Ogre::Vector3(40.0f, 0.0f, 0.0f));
    EXPECT_EQ(steering.getRoute(), std::vector<int32_t>{ids[2]});
}

}  // namespace
