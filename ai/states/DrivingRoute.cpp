// The driver's route: the goal he drives to, the path over the road or water
// network, the waypoints ahead and the turn round when the target is behind.

#include "ai/states/DrivingStates.h"

#include "ai/FighterAi.h"
#include "ai/states/DrivingRoutines.h"
#include "ai/steering/CollisionAvoidance.h"
#include "core/MathUtil.h"
#include "definitions/VehicleSpec.h"
#include "factions/TeamInfo.h"
#include "game/facets/GameServices.h"
#include "items/Vehicle.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterControl.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"
#include "world/RoadNetwork.h"
#include "world/BlockGrid.h"

#include <algorithm>
#include <cmath>

namespace {

const float NEAR_ROUTE_END = 22.0f;
const float TURN_MIN_DISTANCE = 5.0f;
const float MAX_FRONT_REACH = 3.5f;
// These two limits are cosines between the vehicle's heading and the direction to the target. A
// turn starts beyond about 104 degrees and goes on until the target is within about 66, and the
// gap keeps the vehicle from switching back and forth.
const float TARGET_BEHIND = -0.25f;
const float TARGET_AHEAD = 0.4f;
const float BLOCKED_THROTTLE = 0.1f;
const float BLOCKED_SPEED = 0.09f;
const float DRIVING_REPLAN_DISTANCE = 5.0f;
const uint32_t START_NODE_CANDIDATES = 10;
const float DETOUR_SHARE = 1.4f;
const float SIDE_SHIFT = 1.7f;
const float LOOK_AHEAD_STEPS = 40.0f;
const float LOOK_AHEAD_BASE = 5.0f;

using DrivingRoutines::CREW_CHANNEL;
using DrivingRoutines::flat;
using DrivingRoutines::halfDepth;
using DrivingRoutines::horizontalSpeed;

}  // namespace

namespace FighterAiStates {

// Refreshes the route and then decides whether the vehicle must turn round before it can drive on.
// It sets handled only when the turning sub-state has been given this step and otherwise leaves
// the caller's value alone.
void Driving::followRoute(float dt, Vehicle* vehicle, Character* leader, bool& handled) {
    const float maxSpeed = vehicle->getMaxStepSpeed();
    const float speed = vehicle->getVelocity().length();
    // Faster vehicles count a waypoint as reached from farther off: 4 when standing, 9 at half the
    // top speed, 14 at full speed.
    reachRadius = (maxSpeed > 0.0f ? speed / maxSpeed * 10.0f : 0.0f) + 4.0f;
    updateRoute();
    const Ogre::Vector3 position = vehicle->getPosition();
    const float d = distanceXZ(position, target);
    bool near = false;
    // Only a combat destination or a crew order whose point lies close to the current target can
    // count as near. Near the end no new turn is started, even with the target behind.
    if (hasCombatDestination || (leader->isSquadCommandPressed(CREW_CHANNEL) &&
                                 distanceXZ(leader->getSquadCommandTarget(CREW_CHANNEL), target) < NEAR_ROUTE_END)) {
        const RoadNetwork* network = getRouteNetwork();
        float remaining = d;
        for (size_t i = 1; network && i < route.size(); ++i)
            remaining += distanceXZ(network->getNode(route[i]).position, target);
        near = remaining < NEAR_ROUTE_END;
    }
    if (!near && d > TURN_MIN_DISTANCE) {
        const Ogre::Vector3 f = flat(vehicle->getForwardAxis());
        // The angle is taken from the front of the vehicle, not its centre, with the reach capped
        // at 3.5 for long hulls.
        const float h = std::min(halfDepth(vehicle->getBoundingBox()), MAX_FRONT_REACH);
        const Ogre::Vector3 front = position + f * h;
        const Ogre::Vector3 u = flat(target - front);
        const float c = f.dotProduct(u);
        if (c < TARGET_BEHIND) {
            // The sign tells on which side the target lies. Facing positive z with the target
            // behind toward positive x, s is negative and the direction is 1; a target exactly
            // behind gives 0 and also 1.
            const float s = f.x * u.z - f.z * u.x;
            turning->setTurnDirection(s > 0.0f ? -1.0f : 1.0f);
            changeSubState(turning, dt, false);
            handled = true;
        } else {
            // Time counts as stuck only if all of this holds together: driving forward, avoidance
            // pushing, throttle applied and hardly any movement. A vehicle that is merely waiting
            // adds nothing.
            if (activeSubState() == forward && avoidance->getAvoidance() != Ogre::Vector3::ZERO &&
                std::fabs(vehicle->getControlInput().z) > BLOCKED_THROTTLE &&
                horizontalSpeed(vehicle->getVelocity()) < BLOCKED_SPEED)
                stuckTime += dt;
            if (!handled && activeSubState() == turning && c < TARGET_AHEAD) {
                changeSubState(turning, dt, false);
                handled = true;
            }
        }
    }
}

// On water the radius is tripled, so a standing boat reaches a waypoint from 12 instead of 4.
float Driving::getReachRadius() const {
    return usesGroundNetwork() ? reachRadius : 3.0f * reachRadius;
}

// No vehicle, or one without a spec, counts as a ground vehicle.
bool Driving::usesGroundNetwork() const {
    const Vehicle* vehicle = getVehicle();
    return !vehicle || !vehicle->getSpec() || !vehicle->getSpec()->can_steer_in_water;
}

RoadNetwork* Driving::getRouteNetwork() const {
    return usesGroundNetwork() ? owner()->getBlockGrid().getRoadNetwork() : owner()->getBlockGrid().getWaterNetwork();
}

// Makes the given point the target, the destination and the end of the route at once, so the
// driver has nowhere left to go. Because destination moves too, a later goal within the replan
// distance of this point does not start a new route.
void Driving::resetTo(const Ogre::Vector3& point) {
    target = point;
    previousWaypoint = point;
    forward->setTarget(point, 1.0f, Ogre::Vector3::ZERO);
    hasCombatDestination = false;
    destination = point;
    routeEnd = point;
    route.clear();
}

void Driving::resetToCurrentPosition() {
    reachRadius = 4.0f;
    resetTo(ai->getCharacter()->getPosition());
}

// Works in three stages: choose the goal, plan again if it has moved far enough, then drop the
// nodes already reached and pass the next target to the forward sub-state. Goals rank from combat
// destination through crew order and another leader on board to the leader himself, on foot or by
// his move order. With none of these the vehicle is held where it is.
void Driving::updateRoute() {
    Character* soldier = ai->getCharacter();
    Vehicle* vehicle = getVehicle();
    if (!vehicle) {
        resetTo(soldier->getPosition());
        return;
    }
    const Ogre::Vector3 position = vehicle->getPosition();
    TeamInfo* team = ai->getTeamInfo();
    Character* leader = team ? team->getLeader() : nullptr;
    if (!leader) {
        resetTo(position);
        return;
    }
    const bool crewOrder = leader->isSquadCommandPressed(CREW_CHANNEL);
    // A player riding along without an order keeps the vehicle where it is.
    if (leader != soldier && !crewOrder && !hasCombatDestination && owner()->getCharacterMachineId(leader) &&
        leader->isInVehicle()) {
        resetTo(position);
        return;
    }
    bool following = false;
    Ogre::Vector3 goal = position;
    if (hasCombatDestination) {
        goal = combatDestination;
        askedWhereTo = false;
    } else if (crewOrder) {
        goal = leader->getSquadCommandTarget(CREW_CHANNEL);
        askedWhereTo = false;
    } else if (Character* other = findOtherLeaderPassenger()) {
        if (other->isSquadCommandPressed(CREW_CHANNEL)) {
            goal = other->getSquadCommandTarget(CREW_CHANNEL);
        } else {
            goal = position;
            // The question is asked once; askedWhereTo stays set until the goal comes from another
            // source.
            if (!askedWhereTo)
                ai->getControl()->sayPhrase("Where to, chief?", false, -1);
        }
        askedWhereTo = true;
    } else {
        const Person* leaderPerson = leader->getPerson();
        if (leader->isSquadDismounted() && !leader->isInVehicle()) {
            goal = leader->getPosition();
        } else if (leaderPerson && leaderPerson->hasMoveOrder()) {
            goal = leaderPerson->getOrderTarget();
            // Only a goal from a move order is marked, since only that order has to be ended on
            // arrival further down.
            following = true;
        } else {
            resetTo(position);
            askedWhereTo = false;
            return;
        }
        askedWhereTo = false;
    }

    RoadNetwork* network = getRouteNetwork();
    const bool ground = usesGroundNetwork();
    const VehicleSpec* spec = vehicle->getSpec();
    // The goal is compared with the one last planned for, not with that of the previous update. A
    // leader walking 1 at a time along an axis therefore brings a new route once he is more than 5
    // away.
    if (lengthXZManhattan(destination - goal) > DRIVING_REPLAN_DISTANCE) {
        routeEnd = goal;
        previousWaypoint = position;
        int32_t start = -1;
        int32_t goalNode = -1;
        if (network && !network->isEmpty()) {
            // On the ground the first of these nodes with no wall in between becomes the start, so
            // a node just behind a wall is passed over. On water the first one is taken unchecked.
            for (int32_t candidate : network->findNearestNodes(position, START_NODE_CANDIDATES)) {
                if (!ground ||
                    !owner()->getBlockGrid().lineCrossesWalls(position, network->getNode(candidate).position)) {
                    start = candidate;
                    break;
                }
            }
            goalNode = network->findNearestNode(goal);
        }
        if (start < 0 || goalNode < 0) {
            destination = goal;
        } else {
            const Ogre::Vector3 goalNodePosition = network->getNode(goalNode).position;
            // Without a crew order, or in combat, the drive ends at the network node; a plain crew
            // order keeps the exact point the leader chose.
            if (!crewOrder || hasCombatDestination)
                routeEnd = goalNodePosition;
            const float dEnd = distanceXZ(position, routeEnd);
            const float dStart = distanceXZ(position, network->getNode(start).position);
            const float dGoal = distanceXZ(routeEnd, goalNodePosition);
            // Skips the network when getting to and from it costs too much and no wall is in the
            // way. With 30 to the end, 25 to the start node and 20 from the last node to the end,
            // 45 exceeds 42 and the driver goes straight.
            if (!hasCombatDestination && ground && dStart + dGoal > DETOUR_SHARE * dEnd &&
                !owner()->getBlockGrid().lineCrossesWalls(position, goal)) {
                route.clear();
            } else {
                const bool penalty = !(spec && spec->tracked) && dEnd >= NEAR_ROUTE_END;
                const std::list<int32_t> found =
                    network->findRoute(start, goalNode, penalty, vehicle->getForwardAxis());
                route.assign(found.begin(), found.end());
                if (route.size() >= 2) {
                    const Ogre::Vector3 fwd = flat(vehicle->getForwardAxis());
                    const float a = fwd.dotProduct(flat(network->getNode(route[0]).position - position));
                    const float b = fwd.dotProduct(flat(network->getNode(route[1]).position - position));
                    // Already between the first two nodes: no need to go back.
                    if ((a < 0.0f && b > 0.0f) || (a > 0.0f && b < 0.0f))
                        route.erase(route.begin());
                }
                if (!hasCombatDestination && leader != soldier && crewOrder)
                    ai->getControl()->sayPhrase("Yes sir", false, -1);
            }
            destination = goal;
        }
    }

    Ogre::Vector3 current = routeEnd;
    float factor = 1.0f;
    // Several nodes can be dropped in one update if they all lie within the radius. When none is
    // left, the target is routeEnd itself.
    while (!route.empty() && network) {
        current = network->getNode(route.front()).position;
        factor = turnFactor;
        if (distanceXZ(position, current) > getReachRadius()) {
            factor = 0.0f;
            // Reaching is judged by the node itself above; the sideways shift only alters where
            // the vehicle steers.
            shiftWaypointForTurn(*network, route, 0, position, current, factor);
            break;
        }
        previousWaypoint = target;
        route.erase(route.begin());
        current = routeEnd;
        factor = 1.0f;
    }
    // A move order is done once the driver has come near its end; a
    // straight drive without nodes must still get there first.
    if (route.empty() && following && distanceXZ(position, routeEnd) <= getReachRadius()) {
        if (Person* person = owner()->getRegistry().getValidPerson(soldier->getPerson()))
            person->orderStop();
    }
    // Both fields must be set before lookAheadOnRoute, which reads turnFactor and may move target
    // further along.
    target = current;
    turnFactor = factor;
    if (spec && !spec->tracked && spec->can_steer_on_ground)
        lookAheadOnRoute(current);
    forward->setTarget(target, turnFactor, previousWaypoint);
}

// Moves the waypoint 1.7 to one side of the outgoing road: leaving along positive x, its z drops
// by 1.7. The factor is the cosine of the bend, 1 for straight on and 0 for a right angle. The
// last node has no outgoing road, so neither its waypoint nor its factor is touched.
void Driving::shiftWaypointForTurn(const RoadNetwork& network, const std::vector<int32_t>& nodes, size_t node,
                                   const Ogre::Vector3& previous, Ogre::Vector3& waypoint, float& factor) const {
    if (node + 1 >= nodes.size())
        return;
    const Ogre::Vector3 out = flat(network.getNode(nodes[node + 1]).position - waypoint);
    const Ogre::Vector3 in = flat(waypoint - previous);
    waypoint -= SIDE_SHIFT * Ogre::Vector3(-out.z, 0.0f, out.x);
    factor = out.dotProduct(in);
}

// Steers at a point ahead on the path instead of at the node, farther ahead the faster the vehicle
// moves. At speed 0.25 and 10 along the segment, the reach is 10 + 5 + 10 = 25 from its start. On
// a segment of 40 that is the target; on a shorter one the rest may carry past the node.
void Driving::lookAheadOnRoute(const Ogre::Vector3& waypoint) {
    const RoadNetwork* network = getRouteNetwork();
    const Vehicle* vehicle = getVehicle();
    if (route.empty() || !network || !vehicle)
        return;
    Ogre::Vector3 a(waypoint.x, 0.0f, waypoint.z);
    const Ogre::Vector3 b(previousWaypoint.x, 0.0f, previousWaypoint.z);
    const Ogre::Vector3 p(vehicle->getPosition().x, 0.0f, vehicle->getPosition().z);
    const Ogre::Vector3 closest = closestPointOnSegment(b, a, p);
    Ogre::Vector3 dir = a - b;
    float length = dir.normalise();
    const float along = (closest - b).length();
    const float reach = LOOK_AHEAD_STEPS * vehicle->getVelocity().length() + LOOK_AHEAD_BASE + along;
    if (length >= reach) {
        target = b + dir * reach;
    } else {
        target = a;
        // The bend shrinks what is carried over. Of 5 left, a factor of 0.5 takes 2.5 into the
        // next segment, while a right angle takes nothing and the target stays at the corner.
        float left = std::max(turnFactor, 0.0f) * (reach - length);
        for (size_t i = 1; i < route.size(); ++i) {
            const Ogre::Vector3 previous = a;
            const Ogre::Vector3& node = network->getNode(route[i]).position;
            a = Ogre::Vector3(node.x, 0.0f, node.z);
            float k = 0.0f;
            shiftWaypointForTurn(*network, route, i, previous, a, k);
            // For the last node k remains 0, so nothing is left and the target stays at the node
            // before it.
            left = std::max(k, 0.0f) * left;
            dir = a - previous;
            length = dir.normalise();
            if (length >= left) {
                target = previous + dir * left;
                break;
            }
            target = a;
            left -= length;
        }
    }
    // The path was measured flat at height 0, so the height of the waypoint is put back.
    target.y = waypoint.y;
}

}  // namespace FighterAiStates
