/*
 * Checks a directed graph of road nodes: adding and removing nodes and connections, nearest-node
 * searches, the revision number and the route search. The large tests build seeded random networks
 * and compare the network's answers with plain reference searches written here from the
 * definitions. Those comparisons are exact, so ties must also fall the same way, towards the lower
 * id. Queries index the network on demand, and several tests therefore change it after a query to
 * see that no stale answer comes back.
 */
#include "world/RoadNetwork.h"

#include "core/Log.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

using TestSupport::LogCapture;

namespace {

// The node gets its id from addNode(), which counts up from 0 in a new network; that is why tests
// can write ids as plain numbers.
RoadNetworkNode nodeAt(float x, float z) {
    RoadNetworkNode node;
    node.position = Ogre::Vector3(x, 0.0f, z);
    return node;
}

// The capture is declared first, so it already listens while the network is built and outlives it.
// Each test gets its own fixture, so ids start again at 0.
struct RoadNetworkTest : ::testing::Test {
    LogCapture capture;
    RoadNetwork network;
};

// Height is left out. The results are compared exactly with the network's own distances, so this
// arithmetic must round the way the network's does.
float roadSquaredXZ(const Ogre::Vector3& a, const Ogre::Vector3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// The nearest-node queries by their definition: every node in id order.
int32_t roadNearestByScan(const RoadNetwork& network, const Ogre::Vector3& position, float& distance) {
    int32_t best = -1;
    // The reach is 1000, kept as its square. With the strict comparison below, a node exactly 1000
    // away isn't found.
    float bestSquared = 1000000.0f;
    for (const auto& node : network.getNodes()) {
        const float squared = roadSquaredXZ(node.second.position, position);
        // Nodes come in ascending id, so the strict comparison keeps the lowest id among equally
        // distant ones. A NaN position fails every comparison and leaves -1.
        if (squared < bestSquared) {
            bestSquared = squared;
            best = node.first;
        }
    }
    distance = std::sqrt(bestSquared);
    return best;
}

std::vector<int32_t> roadNearestCountByScan(const RoadNetwork& network, const Ogre::Vector3& position,
                                            size_t count) {
    std::vector<std::pair<float, int32_t>> all;
    for (const auto& node : network.getNodes())
        all.emplace_back(roadSquaredXZ(node.second.position, position), node.first);
    // Pairs sort by distance first and by id second, which settles ties. Unlike the single search,
    // this one has no reach limit.
    std::sort(all.begin(), all.end());
    std::vector<int32_t> ids;
    for (size_t i = 0; i < std::min(count, all.size()); ++i)
        ids.push_back(all[i].second);
    return ids;
}

// The route search by its definition: ordered tables and an ordered open
// set from which a node's old pair is removed.
void roadRouteBySet(const RoadNetwork& network, int32_t start, int32_t goal, bool headingPenalty,
                    const Ogre::Vector3& heading, std::map<int32_t, float>& distances,
                    std::map<int32_t, int32_t>& predecessors) {
    // The heading is flattened to the ground, so a steep one counts only by its x and z.
    Ogre::Vector3 forward(heading.x, 0.0f, heading.z);
    if (forward.length() > 1e-8f)
        forward.normalise();
    distances.clear();
    predecessors.clear();
    // Link targets get an entry as well, because a node with no outgoing connection may have none
    // of its own in the graph. Nodes without any link stay out of the table unless they are the
    // start.
    for (const auto& entry : network.getGraph()) {
        distances[entry.first] = std::numeric_limits<float>::max();
        for (const RoadNetworkConnection& connection : entry.second)
            distances[connection.target] = std::numeric_limits<float>::max();
    }
    distances[start] = 0.0f;
    // Ordered by distance and then id, so begin() is the nearest open node and the lower id goes
    // first on a tie. This order decides which of several equal routes ends up in the
    // predecessors.
    std::set<std::pair<float, int32_t>> open{{0.0f, start}};
    while (!open.empty()) {
        const int32_t id = open.begin()->second;
        open.erase(open.begin());
        // The search ends when the goal is taken, not when it is first reached, since a cheaper
        // way may still turn up in between. A goal of -1 matches no node and lets the search cover
        // everything reachable.
        if (id == goal)
            break;
        auto entry = network.getGraph().find(id);
        // A node without outgoing connections may lack a graph entry; it is simply a dead end.
        if (entry == network.getGraph().end())
            continue;
        const float base = distances[id];
        for (const RoadNetworkConnection& connection : entry->second) {
            float cost = connection.length + connection.extraCost;
            // Only the first step out of the start can be penalised. A neighbour exactly sideways
            // has a dot product of 0 and costs nothing extra.
            if (headingPenalty && id == start) {
                Ogre::Vector3 direction = network.getNode(connection.target).position - network.getNode(start).position;
                if (direction.length() > 1e-8f)
                    direction.normalise();
                if (direction.dotProduct(forward) < 0.0f)
                    cost += 15.0f;
            }
            const float candidate = base + cost;
            float& known = distances[connection.target];
            // Strict, so an equally cheap later route doesn't replace the predecessor found first.
            if (known > candidate) {
                // The old distance is part of the key, so the pair must be erased before known is
                // overwritten. If the node was already taken, nothing is erased and it enters the
                // set again, which negative costs need.
                open.erase(std::make_pair(known, connection.target));
                known = candidate;
                predecessors[connection.target] = id;
                open.emplace(candidate, connection.target);
            }
        }
    }
}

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
    // The query's height of 50 plays no part: node 2 is 5 away on the ground.
    EXPECT_EQ(network.findNearestNode(Ogre::Vector3(0.0f, 50.0f, 0.0f), &distance), 2);
    EXPECT_FLOAT_EQ(distance, 5.0f);
    // Nodes 0 and 1 tie at a squared distance of 200, ahead of node 2 with 225, and the lower id
    // wins.
    EXPECT_EQ(network.findNearestNode(Ogre::Vector3(0.0f, 0.0f, -10.0f)), 0);
    // Node 3 is exactly 1000 away and just out of reach; one unit closer, at 999, it is found.
    EXPECT_EQ(network.findNearestNode(Ogre::Vector3(2000.0f, 0.0f, 0.0f)), -1);
    EXPECT_EQ(network.findNearestNode(Ogre::Vector3(2001.0f, 0.0f, 0.0f)), 3);

    EXPECT_EQ(network.findNearestNodes(Ogre::Vector3::ZERO, 3), (std::vector<int32_t>{2, 0, 1}));
    // The list search has no reach limit, so node 3 appears at 3000. Asking for more nodes than
    // exist gives them all.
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
    // The pair already exists, so this length is dropped and the first one stays. The last
    // argument only decides whether the duplicate is logged.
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
    // The nearest point of the segment is its end at the origin, 2 away in z; the height of 7 is
    // ignored.
    EXPECT_FLOAT_EQ(network.getDistanceToNearestConnection(Ogre::Vector3(0.0f, 7.0f, -2.0f)), 2.0f);

    setVerbose(true);
    // Takes away only the direction from a to b; the connection back from b stays.
    network.removeConnection(a, b);
    network.removeConnection(a, b);  // nothing left to remove
    // Node a has no outgoing connection left and goes, even though b still led to it. Node b keeps
    // one and stays.
    network.pruneNodes();
    setVerbose(false);
    EXPECT_EQ(network.getGraph().count(a), 0u);
    EXPECT_EQ(network.getNodes().count(a), 0u);
    EXPECT_EQ(network.getNodes().count(b), 1u);
    EXPECT_TRUE(capture.contains("removing node id=0"));

    network.removeNode(b);
    EXPECT_TRUE(network.isEmpty());
    // Ids 0 and 1 are gone but not handed out again, so an old id can't come to mean a new node.
    EXPECT_EQ(network.addNode(nodeAt(0.0f, 0.0f)), 2);
}

TEST_F(RoadNetworkTest, AConnectionIsFoundByItsEnds) {
    const int32_t a = network.addNode(nodeAt(0.0f, 0.0f));
    const int32_t b = network.addNode(nodeAt(3.0f, 4.0f));
    const int32_t c = network.addNode(nodeAt(6.0f, 4.0f));
    network.connect(a, b, 5.0f, 0.0f, true);
    network.connect(a, c, 7.0f, 4.0f, true);
    network.connect(c, a, 7.0f, 0.0f, true);
    struct Case {
        int32_t from;
        int32_t to;
        float extraCost;  // -1: none
    };
    // Besides the three real connections, the cases cover a missing reverse direction, a node
    // linked to itself, and ids with no node at either end.
    const Case cases[] = {{a, b, 0.0f}, {a, c, 4.0f}, {c, a, 0.0f}, {b, a, -1.0f}, {a, a, -1.0f},
                          {c, b, -1.0f}, {-1, a, -1.0f}, {9, a, -1.0f}, {a, 9, -1.0f}};
    // While the network is being built and once a query has indexed it.
    for (const bool indexed : {false, true}) {
        if (indexed)
            network.findNearestNode(Ogre::Vector3::ZERO);
        for (const Case& each : cases) {
            const RoadNetworkConnection* found = network.findConnection(each.from, each.to);
            if (each.extraCost < 0.0f) {
                EXPECT_EQ(found, nullptr) << each.from << " to " << each.to;
                continue;
            }
            ASSERT_NE(found, nullptr) << each.from << " to " << each.to;
            EXPECT_EQ(found->target, each.to);
            EXPECT_EQ(found->extraCost, each.extraCost);
        }
    }
    network.removeConnection(a, c);
    // The index was built before the removal, so an answer taken from a stale one would show here.
    EXPECT_EQ(network.findConnection(a, c), nullptr);
}

TEST_F(RoadNetworkTest, EveryChangeTakesANewRevision) {
    RoadNetwork other;
    // Two untouched networks already differ, so a revision also tells one network from another.
    EXPECT_NE(other.getRevision(), network.getRevision());
    std::set<uint64_t> seen{other.getRevision(), network.getRevision()};
    auto expectNew = [&](const char* change) {
        // insert() reports false for a value seen before, so a revision must differ from all
        // earlier ones in this test, not just from the last.
        EXPECT_TRUE(seen.insert(network.getRevision()).second) << change;
    };
    const int32_t a = network.addNode(nodeAt(0.0f, 0.0f));
    expectNew("add");
    const int32_t b = network.addNode(nodeAt(3.0f, 4.0f));
    expectNew("add");
    network.connectByDistance(a, b, true);
    expectNew("connect");
    // Queries and searches leave it.
    const uint64_t before = network.getRevision();
    network.findNearestNode(Ogre::Vector3::ZERO);
    network.findRoute(a, b, false, Ogre::Vector3::ZERO);
    EXPECT_EQ(network.getRevision(), before);
    network.removeConnection(a, b);
    expectNew("remove connection");
    network.pruneNodes();
    expectNew("prune");
    network.removeNode(b);
    expectNew("remove node");
}

TEST_F(RoadNetworkTest, MissingNodeIsFatal) {
    EXPECT_THROW(network.getNode(4), std::exception);
    EXPECT_TRUE(capture.contains("ERROR, querying non-existent road network node id=4"));

    // Also once a query has indexed a network whose link leads to an id
    // without a node.
    const int32_t a = network.addNode(nodeAt(1.0f, 2.0f));
    // connect() accepts a target that has no node; only asking for that node fails.
    network.connect(a, 6, 1.0f, 0.0f, true);
    EXPECT_EQ(network.findNearestNode(Ogre::Vector3::ZERO), a);
    EXPECT_EQ(network.getNode(a).position, Ogre::Vector3(1.0f, 0.0f, 2.0f));
    EXPECT_THROW(network.getNode(6), std::exception);
    EXPECT_TRUE(capture.contains("ERROR, querying non-existent road network node id=6"));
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
    // The diagonal costs 1 + 1.5 = 2.5 against 1 + 1 = 2 round a corner. Costs come from the
    // lengths given here, not from the nodes' positions.
    network.connectBoth(n0, n2, 1.0f, 1.5f, false);

    RoadNetwork::DistanceTable distances;
    RoadNetwork::PredecessorTable predecessors;
    network.findRoute(n0, n2, distances, predecessors, false, Ogre::Vector3::UNIT_Z);
    EXPECT_FLOAT_EQ(distances[n2], 2.0f);
    // Going through n1 or n3 costs the same; n1 has the lower id, is taken first and stays the
    // predecessor.
    EXPECT_EQ(RoadNetwork::extractRoute(n2, predecessors), (std::list<int32_t>{n0, n1, n2}));

    // Heading away from every neighbour: each first step costs 15 more,
    // later steps nothing.
    network.findRoute(n0, n2, distances, predecessors, true, Ogre::Vector3(-1.0f, 0.0f, -1.0f));
    // 1 + 15 for the first step and 1 for the second make 17; the diagonal would come to 17.5.
    EXPECT_FLOAT_EQ(distances[n2], 17.0f);
    // Heading along -z (height ignored): only leaving through node 1 (+z)
    // and the diagonal are penalised, so the route goes round through 3.
    network.findRoute(n0, n2, distances, predecessors, true, Ogre::Vector3(0.0f, 3.0f, -2.0f));
    EXPECT_FLOAT_EQ(distances[n2], 2.0f);
    EXPECT_EQ(RoadNetwork::extractRoute(n2, predecessors), (std::list<int32_t>{n0, n3, n2}));

    network.findRoute(n1, n1, distances, predecessors, false, Ogre::Vector3::UNIT_Z);
    EXPECT_EQ(RoadNetwork::extractRoute(n1, predecessors), (std::list<int32_t>{n1}));
    network.findRoute(n0, n4, distances, predecessors, false, Ogre::Vector3::UNIT_Z);
    // An unreachable goal gives the same one-node list as a start that is its own goal, so the
    // list alone doesn't tell whether a route exists.
    EXPECT_EQ(RoadNetwork::extractRoute(n4, predecessors), (std::list<int32_t>{n4}));

    network.selfTest();
    EXPECT_TRUE(capture.contains("doing network test"));
    EXPECT_TRUE(capture.contains("test ok"));
}

TEST_F(RoadNetworkTest, IndexedNearestSearchesAgreeWithAScanOfEveryNode) {
    // Whole-number spots make equal distances common; a far cluster and
    // removed nodes check the edges of the index.
    std::mt19937 random(57);
    std::uniform_int_distribution<int32_t> spot(0, 599);
    // Integer division keeps z between 0 and 199, so 1500 nodes crowd into a strip 600 by 200.
    for (int32_t i = 0; i < 1500; ++i)
        network.addNode(nodeAt(float(spot(random)), float(spot(random) / 3)));
    // Two nodes share this far spot, so the lower id has to win there.
    network.addNode(nodeAt(5000.0f, 5000.0f));
    network.addNode(nodeAt(5000.0f, 5000.0f));
    // Reaches more than 1000 beyond the strip on each side, so some queries find no node at all.
    std::uniform_real_distribution<float> query(-1500.0f, 2100.0f);
    auto compareAt = [&](const Ogre::Vector3& position) {
        float expectedDistance = 0.0f;
        const int32_t expected = roadNearestByScan(network, position, expectedDistance);
        float distance = -1.0f;
        EXPECT_EQ(network.findNearestNode(position, &distance), expected) << position;
        // On a miss the distance isn't compared; only the id of -1 is.
        if (expected >= 0) {
            EXPECT_EQ(distance, expectedDistance) << position;
        }
        // The last count exceeds the 1502 nodes, so it compares the complete order.
        for (uint32_t count : {1u, 10u, 2000u})
            EXPECT_EQ(network.findNearestNodes(position, count), roadNearestCountByScan(network, position, count))
                << position << " count " << count;
    };
    // The second round repeats the comparison after every third node has been removed, when an
    // index left from the first round would be wrong.
    for (int32_t round = 0; round < 2; ++round) {
        for (int32_t i = 0; i < 300; ++i) {
            compareAt(Ogre::Vector3(query(random), 0.0f, query(random)));
            // Half a unit off in x, the query lies equally far from nodes on either side, which
            // makes ties likely.
            compareAt(Ogre::Vector3(float(spot(random)) + 0.5f, 7.0f, float(spot(random) / 3)));
        }
        // Exactly 1000 from the far pair, hence just out of reach.
        compareAt(Ogre::Vector3(5000.0f, 0.0f, 4000.0f));
        // Floats near 1e9 lie 64 apart, so many nodes come out equally far and the id decides
        // their order.
        compareAt(Ogre::Vector3(-1.0e9f, 0.0f, 3.0f));
        for (int32_t id = 0; id < 1500; id += 3)
            network.removeNode(id);
    }
    EXPECT_EQ(network.findNearestNode(Ogre::Vector3(std::nanf(""), 0.0f, 0.0f)), -1);
}

TEST_F(RoadNetworkTest, RouteSearchAgreesWithAnOrderedSetSearch) {
    // A grid with whole-number costs (many equal routes), one-way links,
    // climbs and an unreachable corner.
    const int32_t side = 14;
    for (int32_t r = 0; r < side; ++r)
        for (int32_t c = 0; c < side; ++c)
            network.addNode(nodeAt(float(c) * 4.0f, float(r) * 4.0f));
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> cost(1, 3);
    for (int32_t r = 0; r < side - 1; ++r) {
        for (int32_t c = 0; c < side - 1; ++c) {
            // Ids run row by row, so id + 1 is the neighbour to the right and id + side the one in
            // the next row. The loops stop one short, which leaves the node in the last row and
            // column without links.
            const int32_t id = r * side + c;
            network.connectBoth(id, id + 1, float(cost(random)), 0.0f, true);
            network.connect(id, id + side, float(cost(random)), float(cost(random) - 1), true);
            // Holds for about one link in three; the others can be travelled one way only.
            if (cost(random) == 1)
                network.connect(id + side, id, 1.0f, 0.0f, true);
        }
    }
    const int32_t lonely = network.addNode(nodeAt(-50.0f, -50.0f));
    RoadNetwork::DistanceTable distances;
    RoadNetwork::PredecessorTable predecessors;
    std::map<int32_t, float> expectedDistances;
    std::map<int32_t, int32_t> expectedPredecessors;
    std::uniform_int_distribution<int32_t> node(0, side * side - 1);
    for (int32_t i = 0; i < 120; ++i) {
        // Halfway the network grows by a row reached over one-way links:
        // searches before and after it share the network's own tables.
        if (i == 60) {
            for (int32_t c = 0; c < side; ++c) {
                const int32_t id = network.addNode(nodeAt(float(c) * 4.0f, float(side) * 4.0f));
                network.connect((side - 1) * side + c, id, float(cost(random)), 0.0f, true);
                network.connect(id, c, 1.0f, 0.0f, true);
            }
        }
        const int32_t start = node(random);
        // One search in ten has no goal and runs to exhaustion, and one in ten aims at the node
        // without links.
        int32_t goal = i % 10 == 0 ? -1 : (i % 10 == 1 ? lonely : node(random));
        // The added row has the ids right after lonely, and they exist only from search 60 on.
        if (i > 60 && i % 10 == 2)
            goal = lonely + 1 + i % side;
        const bool penalty = i % 2 == 0;
        const Ogre::Vector3 heading(float(i % 3) - 1.0f, 0.0f, 1.0f);
        roadRouteBySet(network, start, goal, penalty, heading, expectedDistances, expectedPredecessors);
        network.findRoute(start, goal, distances, predecessors, penalty, heading);
        std::map<int32_t, int32_t> found;
        // The network's table is indexed by id with -1 for no predecessor, while the reference
        // holds only real ones, so the -1 entries are dropped before comparing.
        for (size_t id = 0; id < predecessors.size(); ++id) {
            if (predecessors[id] >= 0)
                found[int32_t(id)] = predecessors[id];
        }
        EXPECT_EQ(found, expectedPredecessors) << start << " to " << goal;
        for (const auto& entry : expectedDistances)
            EXPECT_EQ(distances[size_t(entry.first)], entry.second) << entry.first;
        // This overload works on the network's own tables, which earlier searches have used, and
        // must give the same route as the caller's tables.
        EXPECT_EQ(network.findRoute(start, goal, penalty, heading),
                  RoadNetwork::extractRoute(goal, predecessors));
    }
}

TEST_F(RoadNetworkTest, NegativeCostsAgreeWithAnOrderedSetSearch) {
    // Links that cost less than nothing, without a cycle: distances below
    // zero, and a node reached again after it was taken.
    for (int32_t i = 0; i < 6; ++i)
        network.addNode(nodeAt(float(i) * 4.0f, 0.0f));
    network.connect(0, 1, 5.0f, 0.0f, true);
    network.connect(0, 2, 1.0f, 0.0f, true);
    // Node 4 is taken first at 0.5. Then node 2 at 1 brings node 1 down to 1 + 1 - 12 = -10, node
    // 3 to -9 and node 4 to -9 + 2 - 7.5 = -14.5, so node 4 must be opened again. Node 5 ends at
    // -13.5.
    network.connect(2, 1, 1.0f, -12.0f, true);
    network.connect(1, 3, 1.0f, 0.0f, true);
    network.connect(3, 4, 2.0f, -7.5f, true);
    network.connect(0, 4, 0.5f, 0.0f, true);
    network.connect(4, 5, 1.0f, 0.0f, true);
    RoadNetwork::DistanceTable distances;
    RoadNetwork::PredecessorTable predecessors;
    std::map<int32_t, float> expectedDistances;
    std::map<int32_t, int32_t> expectedPredecessors;
    roadRouteBySet(network, 0, 5, false, Ogre::Vector3::UNIT_Z, expectedDistances, expectedPredecessors);
    network.findRoute(0, 5, distances, predecessors, false, Ogre::Vector3::UNIT_Z);
    // Makes sure the network really leads to a distance below zero, or the comparison would prove
    // little.
    ASSERT_LT(expectedDistances[5], 0.0f);
    for (const auto& entry : expectedDistances) {
        EXPECT_EQ(distances[size_t(entry.first)], entry.second) << entry.first;
        EXPECT_EQ(predecessors[size_t(entry.first)],
                  expectedPredecessors.count(entry.first) ? expectedPredecessors[entry.first] : -1)
            << entry.first;
    }
    EXPECT_EQ(network.findRoute(0, 5, false, Ogre::Vector3::UNIT_Z), (std::list<int32_t>{0, 2, 1, 3, 4, 5}));
}

}  // namespace
