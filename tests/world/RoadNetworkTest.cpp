#include "world/RoadNetwork.h"

#include "core/Log.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using TestSupport::LogCapture;

namespace {

RoadNetworkNode nodeAt(float x, float z) {
    RoadNetworkNode node;
    node.position = Ogre::Vector3(x, 0.0f, z);
    return node;
}

struct RoadNetworkTest : ::testing::Test {
    LogCapture capture;
    RoadNetwork network;
};

}  // namespace

TEST_F(RoadNetworkTest, NewNetworkIsEmpty) {
    EXPECT_TRUE(network.isEmpty());
    EXPECT_EQ(network.findNearestNode(Ogre::Vector3::ZERO), -1);
    EXPECT_EQ(network.findNearestNodeAhead(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_Z), -1);
    EXPECT_TRUE(network.findNearestNodes(Ogre::Vector3::ZERO, 3).empty());
    EXPECT_FLOAT_EQ(network.getDistanceToNearestConnection(Ogre::Vector3::ZERO), -1.0f);
}

TEST_F(RoadNetworkTest, NearestNodeSearches) {
    network.addNode(nodeAt(10.0f, 0.0f));    // 0
    network.addNode(nodeAt(-10.0f, 0.0f));   // 1, ties with 0 from the origin
    network.addNode(nodeAt(0.0f, 5.0f));     // 2
    network.addNode(nodeAt(3000.0f, 0.0f));  // 3, out of reach from the origin

    float distance = 0.0f;
    EXPECT_EQ(network.findNearestNode(Ogre::Vector3(0.0f, 50.0f, 0.0f), &distance), 2);
    EXPECT_FLOAT_EQ(distance, 5.0f);
    EXPECT_EQ(network.findNearestNode(Ogre::Vector3(0.0f, 0.0f, -10.0f)), 0);
    EXPECT_EQ(network.findNearestNode(Ogre::Vector3(2000.0f, 0.0f, 0.0f)), -1);
    EXPECT_EQ(network.findNearestNode(Ogre::Vector3(2001.0f, 0.0f, 0.0f)), 3);

    EXPECT_EQ(network.findNearestNodes(Ogre::Vector3::ZERO, 3), (std::vector<int32_t>{2, 0, 1}));
    EXPECT_EQ(network.findNearestNodes(Ogre::Vector3::ZERO, 10), (std::vector<int32_t>{2, 0, 1, 3}));
    EXPECT_TRUE(network.findNearestNodes(Ogre::Vector3::ZERO, 0).empty());

    // Node 2 lies behind: 3 x 36 loses to 101 for node 0 (ahead).
    EXPECT_EQ(network.findNearestNode(Ogre::Vector3(0.0f, 0.0f, -1.0f)), 2);
    EXPECT_EQ(network.findNearestNodeAhead(Ogre::Vector3(0.0f, 0.0f, -1.0f), Ogre::Vector3(1.0f, 0.0f, -1.0f)), 0);
    EXPECT_EQ(network.findNearestNodeAhead(Ogre::Vector3(0.0f, 0.0f, 6.0f), -Ogre::Vector3::UNIT_Z), 2);
    // A node at the query position counts as ahead.
    EXPECT_EQ(network.findNearestNodeAhead(Ogre::Vector3(0.0f, 0.0f, 5.0f), Ogre::Vector3::UNIT_X), 2);
}

TEST_F(RoadNetworkTest, ConnectionsAreUniqueAndRemovable) {
    const int32_t a = network.addNode(nodeAt(0.0f, 0.0f));
    const int32_t b = network.addNode(nodeAt(3.0f, 4.0f));
    network.connect(a, b, 1.0f, 0.0f, false);
    network.connect(a, b, 2.0f, 0.0f, false);
    EXPECT_TRUE(capture.contains("WARNING, connection in road network already exists, skipping"));
    capture.clear();
    network.connect(a, b, 2.0f, 0.0f, true);
    EXPECT_TRUE(capture.lines().empty());
    ASSERT_EQ(network.getGraph().at(a).size(), 1u);
    EXPECT_FLOAT_EQ(network.getGraph().at(a)[0].length, 1.0f);
    EXPECT_TRUE(RoadNetwork::hasPlainConnection(network.getGraph().at(a), b));

    network.connectByDistance(b, a, true);
    EXPECT_FLOAT_EQ(network.getGraph().at(b)[0].length, 5.0f);
    EXPECT_FLOAT_EQ(network.getDistanceToNearestConnection(Ogre::Vector3(0.0f, 7.0f, -2.0f)), 2.0f);

    setVerbose(true);
    network.removeConnection(a, b);
    network.removeConnection(a, b);  // nothing left to remove
    network.pruneNodes();
    setVerbose(false);
    EXPECT_EQ(network.getGraph().count(a), 0u);
    EXPECT_EQ(network.getNodes().count(a), 0u);
    EXPECT_EQ(network.getNodes().count(b), 1u);
    EXPECT_TRUE(capture.contains("removing node id=0"));

    network.removeNode(b);
    EXPECT_TRUE(network.isEmpty());
    EXPECT_EQ(network.addNode(nodeAt(0.0f, 0.0f)), 2);
}

TEST_F(RoadNetworkTest, MissingNodeIsFatal) {
    EXPECT_THROW(network.getNode(4), std::exception);
    EXPECT_TRUE(capture.contains("ERROR, querying non-existent road network node id=4"));
}

TEST_F(RoadNetworkTest, RouteSearch) {
    // A square 0-1-2-3 with a diagonal 0-2 that costs more than going round
    // through one corner; node 4 is unreachable.
    const int32_t n0 = network.addNode(nodeAt(0.0f, 0.0f));
    const int32_t n1 = network.addNode(nodeAt(0.0f, 10.0f));
    const int32_t n2 = network.addNode(nodeAt(10.0f, 10.0f));
    const int32_t n3 = network.addNode(nodeAt(10.0f, 0.0f));
    const int32_t n4 = network.addNode(nodeAt(50.0f, 50.0f));
    network.connectBoth(n0, n1, 1.0f, 0.0f, false);
    network.connectBoth(n1, n2, 1.0f, 0.0f, false);
    network.connectBoth(n0, n3, 1.0f, 0.0f, false);
    network.connectBoth(n3, n2, 1.0f, 0.0f, false);
    network.connectBoth(n0, n2, 1.0f, 1.5f, false);

    RoadNetwork::DistanceTable distances;
    RoadNetwork::PredecessorTable predecessors;
    network.findRoute(n0, n2, distances, predecessors, false, Ogre::Vector3::UNIT_Z);
    EXPECT_FLOAT_EQ(distances[n2], 2.0f);
    EXPECT_EQ(RoadNetwork::extractRoute(n2, predecessors), (std::list<int32_t>{n0, n1, n2}));

    // Heading away from every neighbour: each first step costs 15 more,
    // later steps nothing.
    network.findRoute(n0, n2, distances, predecessors, true, Ogre::Vector3(-1.0f, 0.0f, -1.0f));
    EXPECT_FLOAT_EQ(distances[n2], 17.0f);
    // Heading along -z (height ignored): only leaving through node 1 (+z)
    // and the diagonal are penalised, so the route goes round through 3.
    network.findRoute(n0, n2, distances, predecessors, true, Ogre::Vector3(0.0f, 3.0f, -2.0f));
    EXPECT_FLOAT_EQ(distances[n2], 2.0f);
    EXPECT_EQ(RoadNetwork::extractRoute(n2, predecessors), (std::list<int32_t>{n0, n3, n2}));

    network.findRoute(n1, n1, distances, predecessors, false, Ogre::Vector3::UNIT_Z);
    EXPECT_EQ(RoadNetwork::extractRoute(n1, predecessors), (std::list<int32_t>{n1}));
    network.findRoute(n0, n4, distances, predecessors, false, Ogre::Vector3::UNIT_Z);
    EXPECT_EQ(RoadNetwork::extractRoute(n4, predecessors), (std::list<int32_t>{n4}));

    network.selfTest();
    EXPECT_TRUE(capture.contains("doing network test"));
    EXPECT_TRUE(capture.contains("test ok"));
}
