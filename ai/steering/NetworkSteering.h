#pragma once

#include "ai/steering/BaseSteering.h"

#include <OgreVector.h>

#include <cstdint>
#include <vector>

class BlockGrid;
class RoadNetwork;
class Vehicle;

namespace SteeringBehaviours {

// Leads the owner over the map's navigation network when its goal is far or
// out of straight reach: a route from a node it can walk to in a straight
// line to the node nearest the goal, followed node by node, replanned when
// the goal moves more than 5 or, while periodic replanning is on, every
// 1.5 s.
class NetworkSteering : public BaseSteering {
public:
    explicit NetworkSteering(BlockGrid* grid) : grid(grid) {}

    // The ground offset to the next point of the route, unscaled.
    virtual Ogre::Vector3 compute(float dt);
    // Keeps the old route when no start or goal node is found.
    void replan();
    // No wall or fence of the owner's block stands on the ground line from
    // the owner to the point.
    bool isLineClear(const Ogre::Vector3& point) const;
    bool isNextNodeClear() const;

    void setRoadNetwork(RoadNetwork* value) { network = value; }
    RoadNetwork* getRoadNetwork() const { return network; }
    BlockGrid* getGrid() const { return grid; }
    void setGoal(const Ogre::Vector3& point) { goal = point; }
    const Ogre::Vector3& getGoal() const { return goal; }
    const Ogre::Vector3& getPlannedGoal() const { return plannedGoal; }
    void clearRoute();
    void setPeriodicReplan(bool on) { periodicReplan = on; }
    void setResolverIndex(int32_t index) { resolverIndex = index; }
    void setClimbing(bool on) { climbing = on; }
    void setAvoidedVehicle(Vehicle* vehicle) { avoidedVehicle = vehicle; }
    bool hasRoute() const { return !route.empty(); }
    // The node ids still to visit, next first.
    std::vector<int32_t> getRoute() const { return std::vector<int32_t>(route.rbegin(), route.rend()); }
    bool isAtJump() const { return atJump; }
    bool isJumpLeg() const { return jumpLeg; }
    float getReplanTimer() const { return replanTimer; }

private:
    // The owner already stands no farther from the exact goal than the
    // network's last node does, with a straight way to it.
    bool isNearerThanNetwork(const Ogre::Vector3& exactGoal) const;
    // The avoided vehicle stands over the point and blocks the way to it.
    bool isUnderAvoidedVehicle(const Ogre::Vector3& point) const;

    BlockGrid* grid;
    RoadNetwork* network = nullptr;
    Ogre::Vector3 goal = Ogre::Vector3::ZERO;
    Ogre::Vector3 plannedGoal = Ogre::Vector3::ZERO;
    float replanTimer = 0.0f;
    // Next node last, so that reaching one pops it without moving the rest.
    std::vector<int32_t> route;
    bool atJump = false;
    bool jumpLeg = false;
    Vehicle* avoidedVehicle = nullptr;
    bool periodicReplan = true;
    int32_t resolverIndex = -1;
    bool climbing = false;
    // The last search: its start and end nodes, the network's revision and
    // the route it found (next node last). An owner whose goal lies off the
    // network replans every step, mostly between the same two nodes, and
    // the same search finds the same route.
    int32_t searchStart = -1;
    int32_t searchEnd = -1;
    uint64_t searchRevision = 0;
    std::vector<int32_t> searchRoute;
};

}  // namespace SteeringBehaviours
