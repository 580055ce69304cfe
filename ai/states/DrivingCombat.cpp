// The driver in a fight: a leader driver may stop to fight, and a manned gun
// takes the vehicle to a combat destination.

#include "ai/states/DrivingStates.h"

#include "ai/FighterAi.h"
#include "ai/states/DrivingRoutines.h"
#include "core/MathUtil.h"
#include "definitions/VehicleSpec.h"
#include "factions/TeamInfo.h"
#include "items/Vehicle.h"
#include "soldiers/Character.h"
#include "world/BlockGrid.h"
#include "world/WorldBlock.h"

namespace {

const int32_t DRIVER_SAME_SIDE = 0;
const int32_t DRIVER_OTHER_SIDE = 1;
// The product is cut to a whole number before the comparison: 5 friends give 3.5, then 3, so 4
// enemies stop the vehicle. With one friend or none the limit is 0 and a single enemy is enough.
const float STOP_TO_FIGHT_SHARE = 0.7f;
// Slightly above the 5.0 by which a goal must differ before updateRoute plans again, so with a
// unit direction a retreat from a destination at the vehicle's own position still counts as a new
// goal.
const float COMBAT_RETREAT = 5.1f;
const float COMBAT_NEAR = 10.0f;
const float COMBAT_SEARCH_RANGE = 30.0f;
const float COMBAT_DESTINATION_INTERVAL = 2.5f;

using DrivingRoutines::CREW_CHANNEL;
using DrivingRoutines::flat;

}  // namespace

namespace FighterAiStates {

// Returns true only when the leader driver has braked to leave the vehicle and fight. In the other
// cases it at most updates the combat destination, which updateRoute prefers to all other goals. A
// leader driver with stopToFight off leaves that destination as it stands.
bool Driving::updateFighting(float dt, Vehicle* vehicle, TeamInfo* team, bool isLeader) {
    Character* soldier = ai->getCharacter();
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
    return stopping;
}

// Decides at intervals whether the gun needs the vehicle elsewhere; between decisions the last
// answer stands. A leader whose squad order is cooling down cancels the destination at once,
// without waiting for the timer.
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
        // A leader riding in a vehicle keeps the driver from backing off, unless the gunner's
        // target is closer than 10. A driver who leads, or whose leader is on foot, backs off at
        // any distance.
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
        // An earlier destination is kept until the vehicle is within 10 of routeEnd, the end of
        // the route that updateRoute planned for it. Only then is a new search made.
        if (hasCombatDestination) {
            if (distanceXZ(routeEnd, position) < COMBAT_NEAR)
                hasCombatDestination = false;
            else
                search = false;
        }
        if (search) {
            // A pressed crew order moves the centre of the search from the leader to the place he
            // pointed at.
            const Ogre::Vector3 origin = leader->isSquadCommandPressed(CREW_CHANNEL)
                                             ? leader->getSquadCommandTarget(CREW_CHANNEL)
                                             : leader->getPosition();
            Ogre::Vector3 found = Ogre::Vector3::ZERO;
            if (soldier->getBlockGrid()->findCombatEventInRing(origin, found, 0.0f, DRIVER_OTHER_SIDE,
                                                               soldier->getFactionId(),
                                                               leader == soldier ? -1.0f : COMBAT_SEARCH_RANGE)) {
                ai->log("closest alarm detected, moving there");
                hasCombatDestination = true;
                combatDestination = found;
            } else {
                hasCombatDestination = false;
            }
        }
    }
    // Restarted after a failed search too, so the search does not run again in every update.
    combatDestinationTimer = COMBAT_DESTINATION_INTERVAL;
}

}  // namespace FighterAiStates
