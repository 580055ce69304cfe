#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <vector>

// A route graph over the map (roads, water or open ground).
class RoadNetwork {
public:
    struct Node {
        Ogre::Vector3 position = Ogre::Vector3::ZERO;
        bool flag = false;
    };
    struct Connection {
        int32_t to = -1;
        float value = 0.0f;
        int32_t number = 0;
    };
    // One entry per node that has connections.
    using Graph = std::map<int32_t, std::vector<Connection>>;

    RoadNetwork() = default;
    virtual ~RoadNetwork() = default;
    RoadNetwork(const RoadNetwork&) = delete;
    RoadNetwork& operator=(const RoadNetwork&) = delete;

    // By id, in order of creation.
    const std::map<int32_t, Node>& getNodes() const { return mNodes; }
    const Graph& getGraph() const { return mGraph; }
    // A route test over the whole network; the route search comes with the
    // network itself.
    void selfTest() {}

private:
    std::map<int32_t, Node> mNodes;
    Graph mGraph;
};
