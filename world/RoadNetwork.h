#pragma once

// A route graph over the map (roads, water or open ground).
class RoadNetwork {
public:
    RoadNetwork() = default;
    virtual ~RoadNetwork() = default;
    RoadNetwork(const RoadNetwork&) = delete;
    RoadNetwork& operator=(const RoadNetwork&) = delete;
};
