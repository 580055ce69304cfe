#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <list>
#include <map>
#include <utility>
#include <vector>

struct RoadNetworkNode {
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    // Set for ground-network nodes whose ground lies under water.
    bool inWater = false;
};

// One directed link; travelling it costs length + extraCost.
struct RoadNetworkConnection {
    int32_t target = -1;
    float length = 0.0f;
    float extraCost = 0.0f;
};

// A route graph over the map (roads, water or open ground): numbered nodes
// and directed, weighted connections, with a shortest-route search. Ids are
// dense from 0 and never reused. Main thread only.
class RoadNetwork {
public:
    using ConnectionList = std::vector<RoadNetworkConnection>;
    // An entry only while the node has an outgoing connection; connections
    // may outlive their node (callers remove them first).
    using Graph = std::map<int32_t, ConnectionList>;
    using NodeTable = std::map<int32_t, RoadNetworkNode>;
    // Indexed by node id (ids are dense): a search sizes them to the ids
    // handed out so far, so tables a caller keeps are reused as they are.
    using DistanceTable = std::vector<float>;
    // -1: no predecessor.
    using PredecessorTable = std::vector<int32_t>;

    RoadNetwork();
    virtual ~RoadNetwork() = default;
    RoadNetwork(const RoadNetwork&) = delete;
    RoadNetwork& operator=(const RoadNetwork&) = delete;

    int32_t addNode(const RoadNetworkNode& node);
    void removeNode(int32_t id);
    void connect(int32_t from, int32_t to, float length, float extraCost, bool quiet);
    void connectBoth(int32_t a, int32_t b, float length, float extraCost, bool quiet);
    void connectByDistance(int32_t a, int32_t b, bool quiet);
    void removeConnection(int32_t from, int32_t to);
    // Removes every node without an outgoing connection.
    void pruneNodes();

    // Fatal for an id without a node.
    const RoadNetworkNode& getNode(int32_t id) const;
    const NodeTable& getNodes() const { return mNodes; }
    const Graph& getGraph() const { return mGraph; }
    bool isEmpty() const { return mNodes.empty(); }
    // Changes with every change to the nodes or connections and is never
    // shared by two networks: a route found at one revision holds while the
    // revision stays.
    uint64_t getRevision() const { return mRevision; }
    static bool hasPlainConnection(const ConnectionList& list, int32_t id);
    // The connection from one node to another; null when there is none.
    // Valid until the network next changes.
    const RoadNetworkConnection* findConnection(int32_t from, int32_t to) const;

    // -1 when no node lies within 1000 on the x-z plane; ties go to the
    // smaller id.
    int32_t findNearestNode(const Ogre::Vector3& position, float* distance = nullptr) const;
    // Nearest first, ties by smaller id.
    std::vector<int32_t> findNearestNodes(const Ogre::Vector3& position, uint32_t count) const;
    // Nodes behind the heading count with three times their squared distance.
    int32_t findNearestNodeAhead(const Ogre::Vector3& position, const Ogre::Vector3& heading) const;
    // -1.0 without connections.
    float getDistanceToNearestConnection(const Ogre::Vector3& position) const;

    // Shortest route by summed cost; with the heading penalty, leaving the
    // start against the heading costs 15 more.
    void findRoute(int32_t start, int32_t goal, DistanceTable& distances, PredecessorTable& predecessors,
                   bool headingPenalty, const Ogre::Vector3& heading) const;
    // The same search in the network's own tables, which every such search
    // reuses (main thread only), and its route as extractRoute gives it.
    std::list<int32_t> findRoute(int32_t start, int32_t goal, bool headingPenalty,
                                 const Ogre::Vector3& heading) const;
    // From start to goal; the goal alone when the search never reached it.
    static std::list<int32_t> extractRoute(int32_t goal, const PredecessorTable& predecessors);
    // Searches between every ordered pair of nodes, proving they finish.
    void selfTest() const;

private:
    // One node of the spatial index: where it stands on x-z and its id.
    struct IndexedNode {
        float x;
        float z;
        int32_t id;
    };

    // Every change to the node or connection tables takes a new revision and
    // drops the indexes; the next query rebuilds them.
    void noteChange();
    void refreshIndexes() const;
    // False when the spatial index cannot answer for the position (it is
    // not finite or lies absurdly far away): the caller scans every node.
    bool canSearchIndex(const Ogre::Vector3& position) const;
    // Calls visit(node) for the indexed nodes ring by ring of grid cells
    // around the position until reach() (a squared x-z distance) says that
    // nothing farther can count.
    template <typename Visit, typename Reach>
    void visitNearby(const Ogre::Vector3& position, Visit visit, Reach reach) const;
    // The shortest-route search into tables that answer distance(id) and
    // take reach(id, distance, predecessor), sized to the ids handed out.
    template <typename Tables>
    void search(int32_t start, int32_t goal, Tables& tables, bool headingPenalty,
                const Ogre::Vector3& heading) const;

    Graph mGraph;
    NodeTable mNodes;
    int32_t mNextId = 0;
    // One more than the largest id a node or a connection has used.
    int32_t mIdBound = 0;
    uint64_t mRevision = 0;

    // Derived from the tables above: the node records by id; every
    // connection list copied into one array in id order (an id's list runs
    // from its start to the next id's), which a search walks without
    // chasing each list to its own place on the heap; and the nodes sorted
    // into a square grid over their x-z extent (ascending ids within a
    // cell), for the nearest-node queries.
    mutable bool mIndexesStale = true;
    mutable std::vector<const RoadNetworkNode*> mNodesById;
    mutable std::vector<uint32_t> mLinkStarts;
    mutable std::vector<RoadNetworkConnection> mLinks;
    mutable std::vector<int32_t> mCellStarts;
    mutable std::vector<IndexedNode> mCellNodes;
    mutable float mGridOriginX = 0.0f;
    mutable float mGridOriginZ = 0.0f;
    mutable float mCellSize = 1.0f;
    mutable int32_t mGridColumns = 0;
    mutable int32_t mGridRows = 0;
    // Scratch of the searches. The network's own tables hold an entry only
    // where its stamp is the current search's, so that a search costs what
    // it visits rather than the whole network.
    // A node's stamp, distance and predecessor share one entry: the search
    // reads them together, so each node it reaches costs one cache line.
    struct SearchEntry {
        uint32_t stamp;
        float distance;
        int32_t predecessor;
    };
    mutable std::vector<uint64_t> mOpen;
    mutable std::vector<SearchEntry> mSearchEntries;
    mutable uint32_t mSearchStamp = 0;
};
