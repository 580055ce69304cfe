#include "ai/states/DrivingStates.h"

#include "ai/FighterAi.h"
#include "ai/steering/CollisionAvoidance.h"
#include "ai/steering/MoveTarget.h"
#include "core/MathUtil.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/VehicleSpec.h"
#include "factions/TeamInfo.h"
#include "game/facets/GameServices.h"
#include "items/Grenade.h"
#include "items/Vehicle.h"
#include "items/VehicleController.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterControl.h"
#include "soldiers/Person.h"
#include "world/RoadNetwork.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const int32_t DRIVER_SAME_SIDE = 0;
const int32_t DRIVER_OTHER_SIDE = 1;
const int32_t CREW_CHANNEL = 1;
const float NO_DESTINATION = -100.0f;
const float LINE_INTERVAL = 5.0f;
// Below this the driver may jump out.
const float STOPPED_SPEED = 0.05f;
const float STOP_TO_FIGHT_SHARE = 0.7f;
// Squad members on foot this near (|dx| + |dz|) are waited for.
const float BOARDING_RANGE = 50.0f;
const float STUCK_LIMIT = 1.5f;
const float STUCK_DECAY = 0.5f;
const float NEAR_ROUTE_END = 22.0f;
const float TURN_MIN_DISTANCE = 5.0f;
const float MAX_FRONT_REACH = 3.5f;
const float TARGET_BEHIND = -0.25f;
const float TARGET_AHEAD = 0.4f;
const float BLOCKED_THROTTLE = 0.1f;
const float BLOCKED_SPEED = 0.09f;
const float REPLAN_DISTANCE = 5.0f;
const uint32_t START_NODE_CANDIDATES = 10;
const float DETOUR_SHARE = 1.4f;
const float SIDE_SHIFT = 1.7f;
const float LOOK_AHEAD_STEPS = 40.0f;
const float LOOK_AHEAD_BASE = 5.0f;
const float COMBAT_RETREAT = 5.1f;
const float COMBAT_NEAR = 10.0f;
const float COMBAT_SEARCH_RANGE = 30.0f;
const float COMBAT_DESTINATION_INTERVAL = 2.5f;
const float REVERSE_TIME = 3.0f;
const float TURN_PHASE_TIME = 1.0f;
const float TURN_STOPPED_SPEED = 0.01f;
const float TURN_GAP = 0.75f;
const float NEAR_EDGE_PROBE = 0.05f;
const float SLOW_PROBE_FACTOR = 0.7f;
const float SLOW_PROBE_DISTANCE = 10.0f;
const float FAST_FOR_DESTRUCTIBLES = 0.1f;
const float VEHICLE_MASS_SHARE = 0.2f;
const float VEHICLE_LEAD_TIME = 0.2f;
const float VEHICLE_WIDTH_FACTOR = 1.2f;
const float GRENADE_BLAST_SHARE = 0.7f;
const float FRIEND_SPEED = 0.1f;
const float FRIEND_LEAD_TIME = 0.5f;
const float ESCAPE_DIFFERENCE = 0.2f;
const float WALL_ESCAPE_SHARE = 0.25f;
// Drive input.
const float BRAKE_DISTANCE = 2.0f;
const float REVERSE_DISTANCE = 22.0f;
const float BEHIND_DOT = -0.5f;
const float CRUISE_THROTTLE = 0.3f;
const float WHEELED_ESCAPE_SPEED = 0.15f;
const float APPROACH_DISTANCE = 40.0f;
const float APPROACH_FACTOR = 0.95f;
const float CRAWL_SPEED = 0.04f;
const float HARD_BRAKE_SHARE = 0.8f;

float horizontalSpeed(const Ogre::Vector3& velocity) {
    return Ogre::Vector3(velocity.x, 0.0f, velocity.z).length();
}

// y dropped, normalised when long enough.
Ogre::Vector3 flat(const Ogre::Vector3& v) {
    Ogre::Vector3 result(v.x, 0.0f, v.z);
    const float length = result.length();
    if (length > 1e-8f)
        result /= length;
    return result;
}

float halfDepth(const Ogre::AxisAlignedBox& box) {
    if (box.isInfinite())
        return std::numeric_limits<float>::infinity();
    if (box.isNull())
        return 0.0f;
    return box.getHalfSize().z;
}

float halfWidth(const Ogre::AxisAlignedBox& box) {
    if (box.isInfinite())
        return std::numeric_limits<float>::infinity();
    if (box.isNull())
        return 0.0f;
    return box.getHalfSize().x;
}

void steerVehicle(FighterAi* ai, const Ogre::Vector3& input) {
    if (VehicleController* controller = ai->getVehicleController())
        controller->steer(input);
}

}  // namespace

Ogre::Vector3 computeBrakeInput(const Vehicle* vehicle) {
    Ogre::Vector3 input = Ogre::Vector3::ZERO;
    if (!vehicle)
        return input;
    const Ogre::Vector3 velocity = vehicle->getVelocity();
    if (horizontalSpeed(velocity) > 0.001f)
        input.z = flat(vehicle->getForwardAxis()).dotProduct(flat(velocity)) > 0.0f ? -1.0f : 1.0f;
    return input;
}

namespace FighterAiStates {

Driving::Driving(GameServices* game, FighterAi* ai)
    : AiState<FighterAi>(game, ai), avoidance(std::make_unique<SteeringBehaviours::CollisionAvoidance>()) {
    // Raw probe values (lateral shift, depth) rather than a steering force.
    avoidance->setLookAheadTime(17.0f);
    avoidance->setMargin(0.7f);
    avoidance->reset();
    avoidance->activate();
    avoidance->setRotateToHeading(false);
    forward = createSubState<DrivingForward>(avoidance.get());
    turning = createSubState<Turning360>(avoidance.get());
    stuck = createSubState<GettingOutOfStuckDriving>();
    waitingForTeam = createSubState<WaitingForTeamInVehicle>();
    waitingForRepair = createSubState<WaitingForRepairInVehicle>();
    route.reserve(64);
}

Driving::~Driving() = default;

Vehicle* Driving::getVehicle() const {
    return ai->getCharacter()->getVehicle();
}

void Driving::onEnter() {
    destination = Ogre::Vector3(NO_DESTINATION, 0.0f, NO_DESTINATION);
    hasCombatDestination = false;
    combatDestination = Ogre::Vector3::ZERO;
    combatDestinationTimer = 0.0f;
    stuckTime = 0.0f;
    squadLineTimer = 0.0f;
    warningLineTimer = 0.0f;
    aboutToDriveOverFriendly = false;
    askedWhereTo = false;
    Vehicle* vehicle = getVehicle();
    avoidance->setOwner(vehicle);
    avoidance->setMargin((vehicle ? halfDepth(vehicle->getBoundingBox()) : 0.0f) + 0.03f);
    const VehicleSpec* spec = vehicle ? vehicle->getSpec() : nullptr;
    if (ai->isSquadLeader() && spec && spec->hasGunnerSlot) {
        int32_t gunners = 0;
        for (const VehicleSlot& slot : spec->slots)
            gunners += slot.type == VehicleSlot::GUNNER ? 1 : 0;
        ai->getControl()->setSquadSize(gunners);
    }
}

void Driving::onExit() {
    ai->setWantsJump(false);
    if (ai->isSquadLeader())
        ai->banVehicles();
    ai->getControl()->setSquadSize(-1);
}

void Driving::brakeAndLeave() {
    Vehicle* vehicle = getVehicle();
    if (!vehicle)
        return;
    steerVehicle(ai, computeBrakeInput(vehicle));
    if (vehicle->getVelocity().length() < STOPPED_SPEED) {
        ai->log("vehicle brake done, jump out");
        ai->setWantsJump(true);
    }
}

void Driving::sayToSquad(const std::string& text) {
    if (squadLineTimer < 0.0f && ai->getCharacter()->getSquadMemberCount() > 0) {
        ai->getControl()->sayPhrase(text, false, -1);
        squadLineTimer = LINE_INTERVAL;
    }
}

void Driving::sayWarning(const std::string& text) {
    if (warningLineTimer < 0.0f) {
        ai->getControl()->sayPhrase(text, true, -1);
        warningLineTimer = LINE_INTERVAL;
    }
}

bool Driving::hasOccupiedGunnerSeat() const {
    const Vehicle* vehicle = getVehicle();
    if (!vehicle || !vehicle->getSpec() || !vehicle->getSpec()->hasGunnerSlot)
        return false;
    for (const VehicleSlot& slot : vehicle->getSlots())
        if (slot.type == VehicleSlot::GUNNER && slot.occupant)
            return true;
    return false;
}

Character* Driving::findOtherLeaderPassenger() const {
    const Vehicle* vehicle = getVehicle();
    const TeamInfo* team = ai->getTeamInfo();
    Character* leader = team ? team->getLeader() : nullptr;
    if (!vehicle || !leader)
        return nullptr;
    const Character* soldier = ai->getCharacter();
    for (const VehicleSlot& slot : vehicle->getSlots()) {
        Character* occupant = slot.occupant;
        if (occupant && occupant != soldier && occupant != leader &&
            occupant->getAuthority() >= leader->getAuthority() && mOwner->hasTeamInfo(occupant))
            return occupant;
    }
    return nullptr;
}

void Driving::update(float dt) {
    if (squadLineTimer >= 0.0f)
        squadLineTimer -= dt;
    if (warningLineTimer >= 0.0f)
        warningLineTimer -= dt;
    checkObstacles(dt);
    Character* soldier = ai->getCharacter();
    TeamInfo* team = ai->getTeamInfo();
    Character* leader = team ? team->getLeader() : nullptr;
    Vehicle* vehicle = getVehicle();
    const bool isLeader = leader && leader == soldier;
    bool handled = false;

    // Leaving rules.
    const char* leaving = nullptr;
    bool leave = false;
    if (!vehicle) {
        leave = true;
    } else if (!vehicle->isSteerable()) {
        leaving = "leader driver, vehicle health too low to steer";
    } else if (isLeader && !ai->mayUseVehicles()) {
        leaving = "leader driver, banned from vehicles";
    } else if (!leader) {
        leaving = "driving, leader doesn't exist, leave vehicle";
    } else if (!isLeader && !leader->isSquadDismounted() && leader->getVehicle() != vehicle) {
        leaving = "not leader driver, no squad split, leader not in vehicle, jump";
    }
    if (leaving || leave) {
        if (leaving)
            ai->log(leaving);
        brakeAndLeave();
        handled = true;
    } else {
        const VehicleSpec* spec = vehicle->getSpec();
        bool stopping = false;
        if (isLeader) {
            if (stopToFight) {
                if (spec && spec->hasDriverAndGunner()) {
                    if (hasOccupiedGunnerSeat() && team->getStatusFlag())
                        updateCombatDestination(dt);
                    else
                        hasCombatDestination = false;
                } else {
                    WorldBlock* block = soldier->getWorldBlock();
                    if (block && block->hasCombat()) {
                        const int32_t factionId = soldier->getFactionId();
                        const int32_t friends = block->countSoldiers(DRIVER_SAME_SIDE, factionId, true, true);
                        const int32_t enemies = block->countSoldiers(DRIVER_OTHER_SIDE, factionId, true, true);
                        if (enemies > int32_t(STOP_TO_FIGHT_SHARE * float(friends))) {
                            ai->log("stop to fight");
                            brakeAndLeave();
                            handled = true;
                            stopping = true;
                        }
                    }
                }
            }
        } else if (hasOccupiedGunnerSeat() && team->getStatusFlag()) {
            updateCombatDestination(dt);
        } else {
            hasCombatDestination = false;
        }

        bool waiting = false;
        if (!stopping && leader->isInVehicle()) {
            if (!mOwner->getCharacterMachineId(leader) && !vehicle->isFull()) {
                bool comingAboard = false;
                for (const Character* member : team->getMembers()) {
                    if (member && !member->isInVehicle() &&
                        lengthXZManhattan(member->getPosition() - vehicle->getPosition()) < BOARDING_RANGE)
                        comingAboard = true;
                }
                if (comingAboard || soldier->hasTaxiRequests()) {
                    changeSubState(waitingForTeam, dt, false);
                    handled = waiting = true;
                }
            }
            if (!waiting && vehicle->getRepairerFactionId() == soldier->getFactionId()) {
                changeSubState(waitingForRepair, dt, false);
                handled = waiting = true;
            }
        }

        if (!stopping && !waiting) {
            bool skipToLeaving = false;
            if (stuckTime > STUCK_LIMIT) {
                stuckTime = 0.0f;
                resetToCurrentPosition();
                changeSubState(stuck, dt, false);
                handled = true;
            }
            if (stuckTime >= 0.0f)
                stuckTime -= STUCK_DECAY * dt;
            if (!handled && activeSubState() == stuck) {
                changeSubState(stuck, dt, false);
                stuckTime = 0.0f;
                handled = true;
                skipToLeaving = true;
            }
            if (!skipToLeaving) {
                const float maxSpeed = vehicle->getMaxStepSpeed();
                const float speed = vehicle->getVelocity().length();
                reachRadius = (maxSpeed > 0.0f ? speed / maxSpeed * 10.0f : 0.0f) + 4.0f;
                updateRoute();
                const Ogre::Vector3 position = vehicle->getPosition();
                const float d = distanceXZ(position, target);
                bool near = false;
                if (hasCombatDestination || (leader->isSquadCommandPressed(CREW_CHANNEL) &&
                                             distanceXZ(leader->getSquadCommandTarget(CREW_CHANNEL), target) <
                                                 NEAR_ROUTE_END)) {
                    const RoadNetwork* network = getRouteNetwork();
                    float remaining = d;
                    for (size_t i = 1; network && i < route.size(); ++i)
                        remaining += distanceXZ(network->getNode(route[i]).position, target);
                    near = remaining < NEAR_ROUTE_END;
                }
                if (!near && d > TURN_MIN_DISTANCE) {
                    const Ogre::Vector3 f = flat(vehicle->getForwardAxis());
                    const float h = std::min(halfDepth(vehicle->getBoundingBox()), MAX_FRONT_REACH);
                    const Ogre::Vector3 front = position + f * h;
                    const Ogre::Vector3 u = flat(target - front);
                    const float c = f.dotProduct(u);
                    if (c < TARGET_BEHIND) {
                        const float s = f.x * u.z - f.z * u.x;
                        turning->setTurnDirection(s > 0.0f ? -1.0f : 1.0f);
                        changeSubState(turning, dt, false);
                        handled = true;
                    } else {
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
            if (isLeader && !hasOccupiedGunnerSeat() && leaveAtDestination && route.empty() &&
                !findOtherLeaderPassenger()) {
                ai->log("leader driver, vehicle not combat enabled and set to leave at destination, no more path");
                brakeAndLeave();
                handled = true;
            }
        }
    }
    if (aboutToDriveOverFriendly)
        sayWarning("about to drive over a friendly");
    if (!handled)
        changeSubState(forward, dt, false);
}

void Driving::updateCombatDestination(float dt) {
    Vehicle* vehicle = getVehicle();
    Character* gunner = vehicle ? vehicle->getGunnerOfTurret(0) : nullptr;
    if (!gunner)
        return;
    Character* soldier = ai->getCharacter();
    TeamInfo* team = ai->getTeamInfo();
    Character* leader = team ? team->getLeader() : nullptr;
    if (!leader)
        return;
    if (leader->isSquadOrderCoolingDown()) {
        hasCombatDestination = false;
        return;
    }
    combatDestinationTimer -= dt;
    if (combatDestinationTimer >= 0.0f)
        return;
    const Ogre::Vector3 position = vehicle->getPosition();
    if (gunner->hasFiredRecently()) {
        const Ogre::Vector3 shotAt = gunner->getLastFireTarget();
        const Ogre::Vector3 away = flat(position - shotAt);
        if (leader == soldier || !leader->isInVehicle() || distanceXZ(shotAt, position) < COMBAT_NEAR) {
            hasCombatDestination = true;
            combatDestination = position + away * COMBAT_RETREAT;
        } else {
            hasCombatDestination = false;
        }
    } else if (leader != soldier && leader->isInVehicle()) {
        hasCombatDestination = false;
    } else {
        bool search = true;
        if (hasCombatDestination) {
            if (distanceXZ(routeEnd, position) < COMBAT_NEAR)
                hasCombatDestination = false;
            else
                search = false;
        }
        if (search) {
            const Ogre::Vector3 origin = leader->isSquadCommandPressed(CREW_CHANNEL)
                                             ? leader->getSquadCommandTarget(CREW_CHANNEL)
                                             : leader->getPosition();
            Ogre::Vector3 found = Ogre::Vector3::ZERO;
            if (mOwner->findCombatEventInRing(origin, found, 0.0f, DRIVER_OTHER_SIDE, soldier->getFactionId(),
                                              leader == soldier ? -1.0f : COMBAT_SEARCH_RANGE)) {
                ai->log("closest alarm detected, moving there");
                hasCombatDestination = true;
                combatDestination = found;
            } else {
                hasCombatDestination = false;
            }
        }
    }
    combatDestinationTimer = COMBAT_DESTINATION_INTERVAL;
}

float Driving::getReachRadius() const {
    return usesGroundNetwork() ? reachRadius : 3.0f * reachRadius;
}

bool Driving::usesGroundNetwork() const {
    const Vehicle* vehicle = getVehicle();
    return !vehicle || !vehicle->getSpec() || !vehicle->getSpec()->can_steer_in_water;
}

RoadNetwork* Driving::getRouteNetwork() const {
    return usesGroundNetwork() ? mOwner->getRoadNetwork() : mOwner->getWaterNetwork();
}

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
    if (leader != soldier && !crewOrder && !hasCombatDestination && mOwner->getCharacterMachineId(leader) &&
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
    if (lengthXZManhattan(destination - goal) > REPLAN_DISTANCE) {
        routeEnd = goal;
        previousWaypoint = position;
        int32_t start = -1;
        int32_t goalNode = -1;
        if (network && !network->isEmpty()) {
            for (int32_t candidate : network->findNearestNodes(position, START_NODE_CANDIDATES)) {
                if (!ground || !mOwner->lineCrossesWalls(position, network->getNode(candidate).position)) {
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
            if (!crewOrder || hasCombatDestination)
                routeEnd = goalNodePosition;
            const float dEnd = distanceXZ(position, routeEnd);
            const float dStart = distanceXZ(position, network->getNode(start).position);
            const float dGoal = distanceXZ(routeEnd, goalNodePosition);
            if (!hasCombatDestination && ground && dStart + dGoal > DETOUR_SHARE * dEnd &&
                !mOwner->lineCrossesWalls(position, goal)) {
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
    while (!route.empty() && network) {
        current = network->getNode(route.front()).position;
        factor = turnFactor;
        if (distanceXZ(position, current) > getReachRadius()) {
            factor = 0.0f;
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
        if (Person* person = mOwner->getValidPerson(soldier->getPerson()))
            person->orderStop();
    }
    target = current;
    turnFactor = factor;
    if (spec && !spec->tracked && spec->can_steer_on_ground)
        lookAheadOnRoute(current);
    forward->setTarget(target, turnFactor, previousWaypoint);
}

void Driving::shiftWaypointForTurn(const RoadNetwork& network, const std::vector<int32_t>& nodes, size_t node,
                                   const Ogre::Vector3& previous, Ogre::Vector3& waypoint, float& factor) const {
    if (node + 1 >= nodes.size())
        return;
    const Ogre::Vector3 out = flat(network.getNode(nodes[node + 1]).position - waypoint);
    const Ogre::Vector3 in = flat(waypoint - previous);
    waypoint -= SIDE_SHIFT * Ogre::Vector3(-out.z, 0.0f, out.x);
    factor = out.dotProduct(in);
}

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
        float left = std::max(turnFactor, 0.0f) * (reach - length);
        for (size_t i = 1; i < route.size(); ++i) {
            const Ogre::Vector3 previous = a;
            const Ogre::Vector3& node = network->getNode(route[i]).position;
            a = Ogre::Vector3(node.x, 0.0f, node.z);
            float k = 0.0f;
            shiftWaypointForTurn(*network, route, i, previous, a, k);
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
    target.y = waypoint.y;
}

void Driving::checkObstacles(float dt) {
    aboutToDriveOverFriendly = false;
    Vehicle* vehicle = getVehicle();
    if (!vehicle || !avoidance->isActive() || vehicle->getControlInput().z == 0.0f)
        return;
    const Ogre::Vector3 position = vehicle->getPosition();
    const float speed = vehicle->getVelocity().length();
    Ogre::Vector3 fwd = flat(vehicle->getForwardAxis());
    if (vehicle->getControlInput().z < 0.0f)
        fwd = -fwd;
    const float dx = target.x - position.x;
    const float dz = target.z - position.z;
    Ogre::Vector3 dir = fwd;
    Ogre::Vector3 probe = fwd * speed;
    if (std::fabs(dx) >= 0.00001f || std::fabs(dz) >= 0.00001f) {
        dir = Ogre::Vector3(dx, 0.0f, dz);
        const float dist = dir.normalise();
        probe = turnFactor < SLOW_PROBE_FACTOR && dist < SLOW_PROBE_DISTANCE ? dir * NEAR_EDGE_PROBE : dir * speed;
    }
    avoidance->prepareProbe(probe);

    bool hit = false;
    bool wallHit = false;
    WorldBlock* block = mOwner->getBlockAt(position);
    probeBlocks.clear();
    if (block) {
        probeBlocks.push_back(block);
        mOwner->addBlocksNearEdges(position, block, probeBlocks);
    }
    for (const WorldBlock* each : probeBlocks) {
        for (const StaticObject* object : each->getStaticObjects()) {
            if (!object->isUsableForCover() || !object->isIntact() ||
                (object->isDestructible() && speed > FAST_FOR_DESTRUCTIBLES))
                continue;
            if (object->getShapeType() == StaticObject::SHAPE_CYLINDER)
                hit = avoidance->testSweptCircleBothSides(object->getPosition(), object->getRadius());
            else if (object->getShapeType() == StaticObject::SHAPE_BOX)
                hit = avoidance->testQuadBothSides(object->getCorner1(), object->getCorner2(), object->getCorner3(),
                                                   object->getCorner4(), 1.0f);
            if (hit) {
                wallHit = object->getTrenchLine() != nullptr;
                break;
            }
        }
        if (hit)
            break;
    }
    if (!hit && block) {
        probeVehicles.clear();
        mOwner->getVehiclesNearBlock(block, probeVehicles, 2.0f);
        for (const Vehicle* other : probeVehicles) {
            if (other == vehicle || other->getMass() < VEHICLE_MASS_SHARE * vehicle->getMass())
                continue;
            const Ogre::Vector3 lead = other->getVelocity() * VEHICLE_LEAD_TIME;
            hit = avoidance->testQuadBothSides(other->getGroundCorner(0) + lead, other->getGroundCorner(1) + lead,
                                               other->getGroundCorner(2) + lead, other->getGroundCorner(3) + lead,
                                               VEHICLE_WIDTH_FACTOR);
            if (hit)
                break;
        }
    }
    if (!hit && block) {
        probeGrenades.clear();
        mOwner->gatherFreeItemsNearBlock(block, probeGrenades);
        for (const Grenade* grenade : probeGrenades) {
            const GrenadeSpec* spec = grenade->getSpec();
            if (!grenade->isArmed() || !spec || !spec->can_be_detected_by_driver)
                continue;
            hit = avoidance->testSweptCircleBothSides(
                grenade->getPosition(), grenade->getRadius() + GRENADE_BLAST_SHARE * spec->projectile.blastRadius);
            if (hit)
                break;
        }
    }
    if (!hit && block && speed > FRIEND_SPEED) {
        const int32_t factionId = ai->getCharacter()->getFactionId();
        for (const Character* character : block->getCharacters()) {
            if (character->isDead() || character->isInVehicle() || character->getFactionId() != factionId)
                continue;
            hit = avoidance->testSweptCircleBothSides(
                character->getPosition() + character->getVelocity() * FRIEND_LEAD_TIME, character->getRadius());
            if (hit) {
                aboutToDriveOverFriendly = true;
                break;
            }
        }
    }
    if (!hit)
        return;
    const Ogre::Vector3 first = avoidance->getAvoidance();
    const float a = flat(vehicle->getOrientation() * first).dotProduct(dir);
    const float b = flat(vehicle->getOrientation() * avoidance->getSecondAvoidance()).dotProduct(dir);
    if (std::fabs(a - b) > ESCAPE_DIFFERENCE && a < b)
        avoidance->setAvoidance(avoidance->getSecondAvoidance());
    if (wallHit) {
        const float q = std::fabs(first.x) / halfWidth(vehicle->getBoundingBox());
        if (q >= WALL_ESCAPE_SHARE && activeSubState() != stuck && activeSubState() != turning)
            stuckTime += STUCK_LIMIT * dt;
    }
}

DrivingForward::DrivingForward(GameServices* game, FighterAi* ai, SteeringBehaviours::CollisionAvoidance* avoidance)
    : AiState<FighterAi>(game, ai), avoidance(avoidance) {}

void DrivingForward::setTarget(const Ogre::Vector3& point, float value, const Ogre::Vector3& hint) {
    target = point;
    factor = value > 0.0f ? value : 0.0f;
    headingHint = hint.length() < 1e-6f ? point : hint;
}

void DrivingForward::onEnter() {
    ai->getMoveTarget()->reset();
}

void DrivingForward::update(float) {
    Vehicle* vehicle = ai->getCharacter()->getVehicle();
    if (!vehicle)
        return;
    const Ogre::Vector3 position = vehicle->getPosition();
    Ogre::Vector3 desired(target.x - position.x, 0.0f, target.z - position.z);
    computeDriveInput(vehicle, desired, factor, avoidance->getAvoidance());
    steerVehicle(ai, desired);
}

void DrivingForward::computeDriveInput(const Vehicle* vehicle, Ogre::Vector3& v, float factor,
                                       const Ogre::Vector3& avoid) {
    const float d = v.length();
    if (d > 1e-8f)
        v /= d;
    if (d < BRAKE_DISTANCE) {
        v = computeBrakeInput(vehicle);
        return;
    }
    const VehicleSpec* spec = vehicle->getSpec();
    const bool tracked = spec && spec->tracked;
    const float speed = vehicle->getVelocity().length();
    bool behind = false;
    if (d < REVERSE_DISTANCE)
        behind = flat(vehicle->getForwardAxis()).dotProduct(flat(v)) < BEHIND_DOT;
    const Ogre::Vector3 local = vehicle->getOrientation().Inverse() * v;
    float s = std::max(-1.0f, std::min(1.0f, local.x));
    v.z = CRUISE_THROTTLE;
    bool avoidanceSteered = false;
    if (std::fabs(avoid.x) > 0.01f) {
        if (!tracked) {
            if (speed >= WHEELED_ESCAPE_SPEED)
                v = computeBrakeInput(vehicle);
            s = avoid.x > 0.0f ? 1.0f : -1.0f;
        } else {
            float e = std::max(-1.0f, std::min(1.0f, avoid.x));
            if ((e > 0.0f && s > 0.0f) || (e < 0.0f && s < 0.0f))
                e *= 0.5f;
            if (std::fabs(e) > std::fabs(s))
                s = e;
            avoidanceSteered = true;
        }
    }
    const float r = tracked ? vehicle->getTurnRateFromTires() : vehicle->getControlInput().x;
    if (((r > 0.0f && s > 0.0f) || (r < 0.0f && s < 0.0f)) && std::fabs(r) > std::fabs(s))
        s = 0.0f;
    v.x = s;
    if (behind)
        v.z = -v.z;
    if (!tracked && d < APPROACH_DISTANCE && factor < APPROACH_FACTOR) {
        const float m = vehicle->getMaxStepSpeed();
        const float k = CRAWL_SPEED + (m - CRAWL_SPEED) * factor;
        const float limit = std::min(m, k + (m - k) * d / APPROACH_DISTANCE);
        if (speed > limit) {
            v.z = 0.0f;
            if (limit / speed < HARD_BRAKE_SHARE)
                v.z = -1.0f;
        }
    }
    if (tracked) {
        float deadZone = speed < STOPPED_SPEED ? 0.4f : 0.1f;
        if (avoidanceSteered)
            deadZone = -1.0f;
        if (std::fabs(v.x) < deadZone)
            v.x = 0.0f;
    }
}

Turning360::Turning360(GameServices* game, FighterAi* ai, SteeringBehaviours::CollisionAvoidance* avoidance)
    : AiState<FighterAi>(game, ai), avoidance(avoidance) {}

void Turning360::onEnter() {
    phaseTimer = 0.0f;
    phase = 0;
}

void Turning360::update(float dt) {
    Vehicle* vehicle = ai->getCharacter()->getVehicle();
    if (!vehicle)
        return;
    if (phase == 0 || phase == 2) {
        const Ogre::Vector3 input = computeBrakeInput(vehicle);
        if (horizontalSpeed(vehicle->getVelocity()) < TURN_STOPPED_SPEED) {
            ++phase;
            phaseTimer = TURN_PHASE_TIME;
        }
        steerVehicle(ai, input);
        return;
    }
    // Reverse with the wheels turned the other way, then forward with them.
    const Ogre::Vector3 input =
        phase == 1 ? Ogre::Vector3(-turnDirection, 0.0f, -1.0f) : Ogre::Vector3(turnDirection, 0.0f, 1.0f);
    if (phaseTimer >= 0.0f)
        phaseTimer -= dt;
    const float depth = avoidance->getAvoidance().z;
    const float gap = depth > 0.5f ? depth - halfDepth(vehicle->getBoundingBox()) : 100.0f;
    if (phaseTimer < 0.0f && gap < TURN_GAP) {
        ++phase;
        if (phase == 4)
            phase = 0;
    }
    steerVehicle(ai, input);
}

void Turning360::onExit() {
    phase = 0;
}

GettingOutOfStuckDriving::GettingOutOfStuckDriving(GameServices* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {}

void GettingOutOfStuckDriving::onEnter() {
    reverseTimer = REVERSE_TIME;
    ai->getControl()->sayPhrase("Uh, I can't drive this thing", false, -1);
    ai->reportVehicleStuck();
}

void GettingOutOfStuckDriving::update(float dt) {
    if (!ai->getCharacter()->getVehicle())
        return;
    steerVehicle(ai, Ogre::Vector3(0.0f, 0.0f, -1.0f));
    reverseTimer -= dt;
    if (reverseTimer < 0.0f)
        end();
}

WaitingInVehicle::WaitingInVehicle(GameServices* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {}

void WaitingInVehicle::update(float) {
    if (Vehicle* vehicle = ai->getCharacter()->getVehicle())
        steerVehicle(ai, computeBrakeInput(vehicle));
}

WaitingForTeamInVehicle::WaitingForTeamInVehicle(GameServices* game, FighterAi* ai) : WaitingInVehicle(game, ai) {}

void WaitingForTeamInVehicle::onEnter() {
    ai->getControl()->sayPhrase("Waiting for squad", false, -1);
}

WaitingForRepairInVehicle::WaitingForRepairInVehicle(GameServices* game, FighterAi* ai) : WaitingInVehicle(game, ai) {}

}  // namespace FighterAiStates
