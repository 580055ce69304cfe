/*
 * Moves a person through the world as little more than a position, without a walking body. Each
 * update follows one course: the vehicle role, driving to an order's target, walking straight to
 * it, or looking for a vehicle to use. Both ways of driving go through moveAlong, which follows
 * nodes of the road or water network and plans again when the target shifts. The planned target,
 * destination and route describe one plan and are reset together when the vehicle changes.
 */
#include "world/VirtualCharacter.h"

#include "config/CharacterAiSpec.h"
#include "config/SoldierGroup.h"
#include "core/MathUtil.h"
#include "definitions/VehicleSpec.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "game/facets/BattleFacet.h"
#include "items/Vehicle.h"
#include "soldiers/Person.h"
#include "world/RoadNetwork.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <OgreQuaternion.h>

#include <algorithm>
#include <cmath>

namespace {

// Marks that no plan exists. moveAlong compares it with the order target, and the large difference
// forces a new route.
const Ogre::Vector3 NO_TARGET(-100.0f, 0.0f, -100.0f);
// Seconds between two vehicle searches, and without any after leaving one.
const float VEHICLE_SEARCH_INTERVAL = 6.0f;
const float VEHICLE_COOLDOWN = 60.0f;
// Distance covered per unit of the time step, in a straight line to the target.
const float WALK_SPEED = 6.6f;
// A walker closer than this to its target when it steps is there.
const float WALK_ARRIVAL_DISTANCE = 10.0f;
// The order target must move this far (|dx| + |dz|) for a new route.
const float REPLAN_DISTANCE = 5.0f;
// Route nodes this close (x-z) are passed.
const float ROUTE_NODE_REACHED = 10.0f;
// Square of 10 units, compared with a squared length to avoid a root.
const float ARRIVAL_DISTANCE_SQUARED = 100.0f;
// A driven vehicle covers this share of its top speed.
const float BOAT_SPEED_SHARE = 0.08f;
// On land, a top speed of 30 gives 6 units per second.
const float LAND_SPEED_SHARE = 0.2f;
const float VEHICLE_HEIGHT_ABOVE_GROUND = 1.0f;
// Orders of this class are handled by updateVehicleRole instead of the ordinary update.
const int32_t VEHICLE_ROLE_ORDER_CLASS = 3;

const CharacterAiSpec* aiSpecOf(const Person* person) {
    const SoldierGroup* group = person->getSoldierGroup();
    return group ? group->getCharacterAiSpec() : nullptr;
}

}  // namespace

bool VirtualCharacter::setPosition(const Ogre::Vector3& position) {
    // The height is kept apart, leaving the position flat on y 0. The result tells the caller
    // whether the person still has somewhere to go.
    mPosition = Ogre::Vector3(position.x, 0.0f, position.z);
    mHeight = position.y;
    return mPerson && mPerson->hasMoveOrder();
}

void VirtualCharacter::setVehicle(Vehicle* vehicle) {
    mVehicle = vehicle;
    // The old route holds node numbers of the network that suited the previous vehicle, so it must
    // not outlive the change. With no planned target, the next drive plans afresh.
    mPlannedTarget = NO_TARGET;
    mDestination = NO_TARGET;
    mRoute.clear();
}

bool VirtualCharacter::isInDrivableVehicle() const {
    return mVehicle && mVehicle->getSpec() && mVehicle->getSpec()->hasDriverSlot;
}

bool VirtualCharacter::isDead() const {
    return mPerson && mPerson->isDead();
}

int32_t VirtualCharacter::getFactionId() const {
    return mPerson ? mPerson->getFactionId() : -1;
}

WorldBlock* VirtualCharacter::getWorldBlock() const {
    return mPerson ? mPerson->getWorldBlock() : nullptr;
}

void VirtualCharacter::setWorldBlock(WorldBlock* block) {
    if (mPerson) {
        mPerson->setWorldBlock(block);
    }
}

RoadNetwork* VirtualCharacter::getRouteNetwork() const {
    if (mVehicle && mVehicle->getSpec() && mVehicle->getSpec()->can_steer_in_water) {
        return mGrid->getWaterNetwork();
    }
    return mGrid->getRoadNetwork();
}

// Handles a target that cannot be reached by route. Leaving the vehicle lets the person walk on
// and blocks new searches for 60 seconds.
void VirtualCharacter::abandonRoute(bool leaveVehicle) {
    if (leaveVehicle) {
        setVehicle(nullptr);
        mVehicleCooldown = VEHICLE_COOLDOWN;
        return;
    }
    // Staying aboard makes the present position the destination and the order target the planned
    // one. No new route is tried until the order target moves, and the next drive inside the
    // person's block counts as an arrival.
    mPlannedTarget = mPerson->getOrderTarget();
    mDestination = mPosition;
    mRoute.clear();
}

void VirtualCharacter::kill() {
    // Marked dead before the block is told, so the block already sees the death.
    mPerson->setDead(true);
    mVehicle = nullptr;
    // The block may delete this virtual character and its person.
    if (WorldBlock* block = mPerson->getWorldBlock()) {
        // Must stay the last step, as no member may be touched after it.
        block->onVirtualCharacterDied(this);
    }
}

// Ends the move order along with the ride. The plan is left as it is, since taking another vehicle
// goes through setVehicle, which clears it.
void VirtualCharacter::dropVehicle() {
    if (mPerson) {
        mPerson->clearMoveOrder();
    }
    mVehicle = nullptr;
}

void VirtualCharacter::takeVehicle(Vehicle* vehicle) {
    // The person jumps to the vehicle at once, without walking the distance.
    mPosition = vehicle->getPosition();
    setVehicle(vehicle);
}

void VirtualCharacter::update(float dt, bool blockInCombat) {
    if (!mPerson || mPerson->isDead()) {
        return;
    }
    if (const Faction* faction = mPerson->getFactionObject()) {
        if (!faction->isActive()) {
            return;
        }
    }
    // Decided before the cooldown and the combat check, so neither holds up a person in the
    // vehicle role.
    if (mPerson->getOrderClass() == VEHICLE_ROLE_ORDER_CLASS) {
        updateVehicleRole(dt);
        return;
    }
    // The cooldown runs on during combat, although the rest of the update then stops.
    if (mVehicleCooldown > 0.0f) {
        mVehicleCooldown -= dt;
    }
    if (blockInCombat) {
        return;
    }
    // Vehicles that want protecting are for the soldiers who bring them to
    // safety.
    if (mVehicle && mVehicle->getSpec() && mVehicle->getSpec()->hasDriverSlot &&
        mVehicle->getSpec()->needsProtection()) {
        setVehicle(nullptr);
    }
    const CharacterAiSpec* ai = aiSpecOf(mPerson);
    const bool usesVehicles = ai && ai->USES_VEHICLES;
    WorldBlock* block = getWorldBlock();
    if (mPerson->hasMoveOrder()) {
        const Ogre::Vector3 target = mPerson->getOrderTarget();
        if (usesVehicles && !mVehicle && mVehicleCooldown <= 0.0f) {
            // The timer runs down only while a search is allowed, and is reset whether or not a
            // vehicle was found.
            mSearchTimer -= dt;
            if (mSearchTimer < 0.0f) {
                // Counts the team members plus this person: three members need room for 4.
                const int32_t passengers =
                    block ? int32_t(block->getVirtualTeamMembers(this).size()) + 1 : 1;
                if (Vehicle* vehicle = mBattle->chooseVehicleFor(mPerson->getFactionId(), block, passengers,
                                                                 mPosition, target, false, false, 1, true)) {
                    takeVehicle(vehicle);
                }
                mSearchTimer = VEHICLE_SEARCH_INTERVAL;
            }
        }
        if (mVehicle) {
            const VehicleSpec* spec = mVehicle->getSpec();
            if (spec && !mVehicle->isBroken() && mVehicle->isActive() && !mVehicle->isLocked() &&
                mVehicle->isSteerable() && spec->hasDriverSlot) {
                const bool hasMembers = block && !block->getVirtualTeamMembers(this).empty();
                // The person gets out on arrival, except where the vehicle has a gunner slot and
                // there are team members. Such a vehicle is kept.
                moveAlong(dt, !(spec->hasGunnerSlot && hasMembers));
                return;
            }
            // An unusable vehicle is left without a cooldown, and the person starts walking in
            // this same update.
            setVehicle(nullptr);
        }
        Ogre::Vector3 direction = target - mPosition;
        direction.y = 0.0f;
        const float distance = direction.length();
        // At the target the distance is zero and must not be divided by.
        if (distance > 1e-8f) {
            direction /= distance;
        }
        // Capped by the distance so the walker cannot overshoot: a step of 0.5 covers at most 3.3
        // units.
        mPosition += direction * std::min(distance, WALK_SPEED * dt);
        // The distance is the one from before the step, and the order ends only once the position
        // lies inside the person's own block.
        if (block && block->getBox().contains(mPosition) && distance < WALK_ARRIVAL_DISTANCE) {
            mPerson->clearMoveOrder();
        }
        return;
    }
    if (!usesVehicles) {
        return;
    }
    if (mVehicle) {
        const VehicleSpec* spec = mVehicle->getSpec();
        // Without an order, a vehicle with a driver slot is simply kept. One with a gunner slot
        // alone is judged again at each interval and left if it no longer suits.
        if (!spec || spec->hasDriverSlot || !spec->hasGunnerSlot) {
            return;
        }
        mSearchTimer -= dt;
        if (mSearchTimer < 0.0f) {
            if (!mBattle->evaluateGunnerVehicle(mPerson, mPosition, block, mVehicle, false, nullptr)) {
                setVehicle(nullptr);
            }
            mSearchTimer = VEHICLE_SEARCH_INTERVAL;
        }
        return;
    }
    if (mVehicleCooldown <= 0.0f) {
        mSearchTimer -= dt;
        if (mSearchTimer < 0.0f) {
            if (Vehicle* vehicle = mBattle->findVehicleForPerson(mPerson, mPosition, block, true, false, nullptr)) {
                takeVehicle(vehicle);
            }
            mSearchTimer = VEHICLE_SEARCH_INTERVAL;
        }
    }
}

void VirtualCharacter::updateVehicleRole(float dt) {
    WorldBlock* block = getWorldBlock();
    if (!mVehicle) {
        mSearchTimer -= dt;
        if (mSearchTimer < 0.0f) {
            std::vector<Vehicle*> vehicles;
            mGrid->getVehiclesInBlock(block, vehicles);
            for (Vehicle* vehicle : vehicles) {
                const VehicleSpec* spec = vehicle->getSpec();
                // Accepts working, free land vehicles that need protection, have a driver slot and
                // may be used by the AI.
                if (!spec || vehicle->isBroken() || vehicle->isLocked() || !vehicle->isActive() ||
                    !vehicle->isSteerable() || !spec->needsProtection() || !spec->hasDriverSlot ||
                    !spec->allow_ai_to_use || !spec->can_steer_on_ground) {
                    continue;
                }
                const WorldBlock* standing = mGrid->getBlockAt(vehicle->getPosition());
                // The block under the vehicle must be inactive, and no virtual leader may already
                // be sitting in the vehicle. This keeps two of them from taking the same one.
                if (!standing || standing->isActive() || standing->findVirtualLeaderInVehicle(vehicle)) {
                    continue;
                }
                takeVehicle(vehicle);
                break;
            }
            mSearchTimer = VEHICLE_SEARCH_INTERVAL;
        }
        return;
    }
    if (mVehicle->isBroken() || !mVehicle->isActive() || mVehicle->isLocked() || !mVehicle->isSteerable()) {
        setVehicle(nullptr);
        return;
    }
    const VehicleSpec* spec = mVehicle->getSpec();
    if (spec && !spec->hasDriverAndGunner()) {
        // Fighting near the destination: take the vehicle to another base.
        WorldBlock* targetBlock = mGrid->getBlockAt(mPerson->getOrderTarget());
        if (targetBlock) {
            int32_t column = 0, row = 0, firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
            targetBlock->getGridIndex(column, row);
            mGrid->getWideBlockRange(column, row, firstColumn, firstRow, lastColumn, lastRow, 1);
            bool fighting = false;
            // Looks at the blocks around the target and stops at the first one with combat. Blocks
            // missing from the grid are skipped.
            for (int32_t c = firstColumn; c <= lastColumn && !fighting; ++c) {
                for (int32_t r = firstRow; r <= lastRow && !fighting; ++r) {
                    const WorldBlock* near = mGrid->getBlock(c, r);
                    fighting = near && near->hasCombat();
                }
            }
            if (fighting) {
                // With no other base to go to, the present order stands.
                if (WorldBlock* other =
                        mBattle->pickOtherOwnBaseBlock(mPerson->getFactionId(), targetBlock->getGovernArea())) {
                    Ogre::Vector3 destination = other->getRandomLandPosition();
                    destination = mBattle->getVehicleSpawnPosition(other->getGovernArea(), spec->index, destination);
                    // Changing the order here lets the moveAlong call below head for the new base
                    // in this same update.
                    mPerson->orderMove(destination, VEHICLE_ROLE_ORDER_CLASS);
                }
            }
        }
    }
    if (mPerson->hasMoveOrder()) {
        // The driver stays in the vehicle on arrival.
        moveAlong(dt, false);
    }
}

void VirtualCharacter::replan(const RoadNetwork& network, const Ogre::Vector3& orderTarget, bool leaveOnArrival,
                              bool& abandoned) {
    abandoned = false;
    // Stored before anything can fail, so an unchanged target does not cause a new search on every
    // update.
    mPlannedTarget = orderTarget;
    const int32_t start = network.findNearestNode(mPosition);
    const int32_t goal = network.findNearestNode(orderTarget);
    // Without a node near either end, the vehicle heads straight for the order target.
    if (start == -1 || goal == -1) {
        mRoute.clear();
        mDestination = orderTarget;
        return;
    }
    const std::list<int32_t> route = network.findRoute(start, goal, false, Ogre::Vector3::ZERO);
    mRoute.assign(route.begin(), route.end());
    // The route must begin at the start node. If both ends share one node there is nothing to
    // follow, and the route is given up as well.
    if (mRoute.empty() || mRoute.front() != start || goal == start) {
        abandonRoute(leaveOnArrival);
        abandoned = true;
        return;
    }
    // The start node is merely the nearest one and may lie behind the vehicle, so it is dropped to
    // avoid turning back.
    mRoute.erase(mRoute.begin());
    // The drive ends at the goal node, which may lie some way from the order target itself.
    mDestination = network.getNode(goal).position;
}

void VirtualCharacter::moveAlong(float dt, bool leaveOnArrival) {
    if (!mVehicle) {
        return;
    }
    const RoadNetwork* network = getRouteNetwork();
    const Ogre::Vector3 orderTarget = mPerson->getOrderTarget();
    // A target moved by 3 in x and 3 in z adds up to 6 and brings a new route, while 2 and 2 does
    // not.
    if (std::fabs(mPlannedTarget.x - orderTarget.x) + std::fabs(mPlannedTarget.z - orderTarget.z) >
        REPLAN_DISTANCE) {
        if (network) {
            bool abandoned = false;
            replan(*network, orderTarget, leaveOnArrival, abandoned);
            // Giving up may have cleared mVehicle, which the code below uses without a check.
            if (abandoned) {
                return;
            }
        } else {
            mPlannedTarget = orderTarget;
            mRoute.clear();
            mDestination = orderTarget;
        }
    }

    const VehicleSpec* spec = mVehicle->getSpec();
    const bool boat = spec && spec->can_steer_in_water;
    const float maxSpeed = spec ? spec->max_speed : 0.0f;
    // A boat with top speed 30 covers 1.2 units in a step of 0.5, a land vehicle 3. Without a
    // specification the distance is 0.
    float left = (boat ? BOAT_SPEED_SHARE : LAND_SPEED_SHARE) * maxSpeed * dt;
    Ogre::Vector3 heading(1.0f, 0.0f, 0.0f);
    // One update may pass several nodes. With 25 units left and a node 12 away, the first round
    // uses 12 and the next spends the other 13 towards the following node.
    while (left > 0.01f) {
        Ogre::Vector3 aim = mDestination;
        while (!mRoute.empty() && network) {
            aim = network->getNode(mRoute.front()).position;
            if (distanceXZ(aim, mPosition) >= ROUTE_NODE_REACHED) {
                break;
            }
            mRoute.erase(mRoute.begin());
        }
        const float distance = distanceXZ(aim, mPosition);
        // Stops at the aim even if distance is left, as the loop would otherwise never end.
        if (distance < 0.01f) {
            break;
        }
        heading = Ogre::Vector3(aim.x - mPosition.x, 0.0f, aim.z - mPosition.z);
        if (distance > 1e-8f) {
            heading /= distance;
        }
        const float step = std::min(distance, left);
        mPosition += heading * step;
        left -= step;
    }

    WorldBlock* block = getWorldBlock();
    mPosition.y =
        mGrid->getGroundHeightWithObject(mPosition, block, nullptr) + VEHICLE_HEIGHT_ABOVE_GROUND;
    const Ogre::Vector3 up = Ogre::Vector3::UNIT_Y;
    // Builds the rotation from three axes at right angles, with local z along the heading. The
    // heading has unit length and no height, so the vehicle stands upright.
    const Ogre::Quaternion orientation(up.crossProduct(heading), up, heading);
    mVehicle->resetBody(orientation);
    mVehicle->moveTo(mPosition);
    mVehicle->resetControls();

    const Ogre::Vector3 toDestination(mDestination.x - mPosition.x, 0.0f, mDestination.z - mPosition.z);
    // Arrival takes both a position inside the person's block and less than 10 units to the
    // destination, measured without height.
    if (block && block->getBox().contains(mPosition) &&
        toDestination.squaredLength() < ARRIVAL_DISTANCE_SQUARED) {
        mPerson->clearMoveOrder();
        // Forgetting the plan makes the next order start with a new route, even if it names the
        // same target.
        mPlannedTarget = NO_TARGET;
        mDestination = NO_TARGET;
        if (leaveOnArrival) {
            dropVehicle();
            // Set after getting out, so the person does not climb straight back into the vehicle.
            mVehicleCooldown = VEHICLE_COOLDOWN;
        }
    }
}
