/*
 * Steers the owner along a route of network nodes towards its goal. compute is the per-step entry:
 * it replans when needed, drops nodes already reached or passed, and returns the ground offset to
 * the next one. replan picks start and end nodes, searches between them or reuses the last search,
 * and records the goal it planned for in plannedGoal. Routes are stored backwards, so the node to
 * visit next is at the back.
 */
#include "ai/steering/NetworkSteering.h"

#include "ai/BlockLineWalker.h"
#include "ai/SteerStatus.h"
#include "core/MathUtil.h"
#include "core/geometry/Intersections.h"
#include "core/geometry/SeparatingAxis.h"
#include "items/Vehicle.h"
#include "world/NetworkResolver.h"
#include "world/RoadNetwork.h"
#include "world/StaticObject.h"
#include "world/TrenchLine.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <cmath>
#include <list>

namespace SteeringBehaviours {

namespace {

// The route search starts from one of this many nodes nearest the owner.
const uint32_t NETWORK_START_CANDIDATES = 10;
const float NETWORK_GOAL_MOVE = 5.0f;
const float NETWORK_REPLAN_TIME = 1.5f;
// A node this near is reached; one up to the far distance is passed when
// the way beyond it is open.
const float NETWORK_NODE_REACHED = 0.7f;
const float NETWORK_NODE_PASSED = 2.0f;
// Links costing more than this on top of their length are climbed or
// jumped.
const float NETWORK_JUMP_COST = 3.0f;
const float NETWORK_JUMP_DISTANCE = 2.5f;

}  // namespace

// The planned goal and the last search are kept, so a later replan between the same nodes can
// reuse its result.
void NetworkSteering::clearRoute() {
    route.clear();
    replanTimer = 0.0f;
    atJump = false;
    jumpLeg = false;
    avoidedVehicle = nullptr;
    goal = Ogre::Vector3::ZERO;
    periodicReplan = true;
    climbing = false;
}

bool NetworkSteering::isLineClear(const Ogre::Vector3& point) const {
    const Ogre::Vector3 position = owner->getPosition();
    const Ogre::Vector3 from(position.x, 0.0f, position.z);
    const Ogre::Vector3 to(point.x, 0.0f, point.z);
    // Only the objects of the block under the owner are tested; without a grid or block the line
    // counts as clear.
    const WorldBlock* block = grid ? grid->getBlockAt(from) : nullptr;
    if (!block)
        return true;
    for (const StaticObject* object : block->getStaticObjects()) {
        const TrenchLine* line = object->getTrenchLine();
        // Skipped as no obstacle: objects no longer intact, walkable ones without a trench line,
        // cylinders and contour trench lines. A walkable object with a trench line that is no
        // contour still blocks.
        if (!object->isIntact() || (object->isWalkable() && !line) ||
            object->getShapeType() == StaticObject::SHAPE_CYLINDER || (line && line->isContour()))
            continue;
        float distance = 0.0f;
        if (segmentCrossesBoxPlane(from, to, wallTestBox(object->getLocalBox()), object->getInverseTransform(),
                                   distance))
            return false;
    }
    return true;
}

bool NetworkSteering::isNextNodeClear() const {
    if (route.empty() || !network)
        return false;
    return isLineClear(network->getNode(route.back()).position);
}

void NetworkSteering::replan() {
    if (network) {
        const Ogre::Vector3 position = owner->getPosition();
        int32_t start = -1;
        // Takes the first candidate with a clear straight line, so the route does not begin behind
        // a wall.
        for (int32_t id : network->findNearestNodes(position, NETWORK_START_CANDIDATES)) {
            if (isLineClear(network->getNode(id).position)) {
                start = id;
                break;
            }
        }
        const int32_t end = network->findNearestNode(goal);
        if (start >= 0 && end >= 0) {
            // The revision is part of the key, so a changed network forces a new search even
            // between the same nodes.
            if (start != searchStart || end != searchEnd || network->getRevision() != searchRevision) {
                const std::list<int32_t> found = network->findRoute(start, end, false, Ogre::Vector3::ZERO);
                // Reversed on copying: a found route 4, 7, 9 is stored as 9, 7, 4, and back()
                // yields 4.
                searchRoute.assign(found.rbegin(), found.rend());
                searchStart = start;
                searchEnd = end;
                searchRevision = network->getRevision();
            }
            // A copy, because compute pops nodes from route while searchRoute must stay whole for
            // reuse.
            route = searchRoute;
            const std::vector<NetworkResolver>& resolvers = grid->getNetworkResolvers();
            // A goal inside the selected resolver is moved onto the end node. An index of -1 turns
            // this off.
            if (resolverIndex >= 0 && size_t(resolverIndex) < resolvers.size() &&
                resolvers[size_t(resolverIndex)].containsXZ(goal))
                goal = network->getNode(end).position;
        }
    }
    // Recorded even when no node was found, so compute does not retry at once but waits until the
    // goal moves or the timer runs out.
    plannedGoal = goal;
    replanTimer = 0.0f;
    atJump = false;
    jumpLeg = false;
}

bool NetworkSteering::isUnderAvoidedVehicle(const Ogre::Vector3& point) const {
    if (!avoidedVehicle || !avoidedVehicle->isActive())
        return false;
    const StaticObject* body = avoidedVehicle->getCollisionObject();
    // A quick rejection by the world box; the test in the vehicle's own space below follows its
    // rotation.
    if (body && !pointWithinBoxXZ(point, body->getWorldBox()))
        return false;
    const Ogre::AxisAlignedBox& box = avoidedVehicle->getBoundingBox();
    if (!box.isFinite())
        return false;
    return pointWithinBoxXZ(avoidedVehicle->getInverseTransform() * point, box);
}

bool NetworkSteering::isNearerThanNetwork(const Ogre::Vector3& exactGoal) const {
    // An x of 0 or less counts as no goal, which covers the zero vector that clearRoute leaves.
    if (!(plannedGoal.x > 0.0f) || !(exactGoal.x > 0.0f))
        return false;
    // If the planned goal lies 6 from the exact one, an owner 5 away with a clear line no longer
    // needs the network.
    const float reach = distanceXZ(plannedGoal, exactGoal);
    return distanceXZ(owner->getPosition(), exactGoal) <= reach && isLineClear(exactGoal);
}

Ogre::Vector3 NetworkSteering::compute(float dt) {
    // Planning inside a resolver puts the goal on its nearest node.
    const Ogre::Vector3 exactGoal = goal;
    if (distanceXZ(goal, plannedGoal) > NETWORK_GOAL_MOVE)
        replan();
    if (isNearerThanNetwork(exactGoal)) {
        atJump = false;
        return Ogre::Vector3::ZERO;
    }
    if (route.empty() && !(plannedGoal.x > 0.0f))
        return Ogre::Vector3::ZERO;
    if (periodicReplan) {
        replanTimer += dt;
        if (replanTimer > NETWORK_REPLAN_TIME)
            replan();
    }
    atJump = false;
    const Ogre::Vector3 position = owner->getPosition();
    Ogre::Vector3 target = plannedGoal;
    while (network && !route.empty()) {
        target = network->getNode(route.back()).position;
        // This distance includes height, unlike the returned offset. A node at 0.5 is dropped, one
        // at 1.5 only if the way to it is clear, one at 3 only if the avoided vehicle covers it.
        const float distance = target.distance(position);
        bool drop = false;
        if (distance <= NETWORK_NODE_REACHED)
            drop = true;
        else if (distance <= NETWORK_NODE_PASSED)
            drop = isNextNodeClear();
        else
            drop = isUnderAvoidedVehicle(target);
        if (!drop)
            break;
        // Progress restarts the timer, so the periodic replan comes only after 1.5 s without
        // passing a node.
        replanTimer = 0.0f;
        const int32_t dropped = route.back();
        route.pop_back();
        jumpLeg = false;
        // The last node remains the target for this call; with the route empty, the next call
        // heads for the planned goal.
        if (route.empty())
            break;
        // Judges the leg just begun, from the dropped node to the next: an extra cost of 4 makes
        // it a jump leg, exactly 3 does not. Without a link it stays an ordinary leg.
        if (const RoadNetworkConnection* link = network->findConnection(dropped, route.back()))
            jumpLeg = link->extraCost > NETWORK_JUMP_COST;
    }
    Ogre::Vector3 output(target.x - position.x, 0.0f, target.z - position.z);
    // While climbing towards a lower target, the owner is sent opposite to its facing instead of
    // towards the node.
    if (climbing && target.y < position.y) {
        const Ogre::Vector3& forward = owner->getForward();
        output = Ogre::Vector3(-forward.x, 0.0f, -forward.z);
    }
    if (jumpLeg)
        atJump = std::sqrt(output.x * output.x + output.z * output.z) < NETWORK_JUMP_DISTANCE;
    return output;
}

}  // namespace SteeringBehaviours
