/*
 * Puts vehicles into play and changes their state, recording each change as an event before
 * applying it. An event's replay calls the matching Interaction method with replaying set to true,
 * and that method does the work on either path. A null vehicle is still recorded, under block
 * index -1 where a position would be needed, and then ignored. createVehicle prefers reusing a
 * wreck to spawning, and gives either one the ids settled before recording.
 */
#include "network/Interaction.h"

#include "config/CharacterSpec.h"
#include "definitions/VehicleSpec.h"
#include "factions/Faction.h"
#include "game/facets/GameServices.h"
#include "items/SyncId.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "network/EventFields.h"
#include "network/InteractionEvents.h"
#include "soldiers/Character.h"
#include "world/ObjectRegistry.h"

// Vehicles: reuse of wrecks, removal, locks, health, spotting and take-overs.

void Interaction::createVehicle(int32_t vehicleIndex, const Ogre::Vector3& position,
                                const Ogre::Quaternion& orientation, int32_t ownerFactionId, int32_t vehicleSyncId,
                                int32_t weaponSyncId, bool preventAiPick, bool replaying) {
    // Both ids are settled before recording, so the replay creates or reuses a vehicle under the
    // same numbers.
    if (vehicleSyncId < 0 && mGame)
        vehicleSyncId = mGame->getRegistry().getNextVehicleSyncUid();
    if (weaponSyncId < 0 && mGame)
        weaponSyncId = mGame->getRegistry().getNextWeaponSyncUid();
    record(positionStream(position), replaying,
           CreateVehicleEvent{vehicleIndex, position, orientation, ownerFactionId, vehicleSyncId, weaponSyncId,
                              preventAiPick});
    if (skipsApply(replaying) || !mGame)
        return;
    // A wreck of the same kind waiting for removal is put back into play
    // rather than a new vehicle made.
    for (Vehicle* vehicle : mGame->getRegistry().getVehicles()) {
        // The first vehicle that passes all four tests is reused and the search ends; with two
        // matching wrecks the second stays as it is.
        if (!vehicle->isReadyForRemoval() || !vehicle->isDynamic() || !vehicle->getSpec() ||
            vehicle->getSpec()->getIndex() != vehicleIndex)
            continue;
        vehicle->runCleanup();
        vehicle->setActive(true);
        // The wreck takes the id given or drawn above, as a new vehicle would.
        vehicle->setId(vehicleSyncId);
        const std::vector<VehicleTurret>& turrets = vehicle->getTurrets();
        // Turret weapons are numbered by turret index, not by a count of weapons: if turret 1 has
        // no weapon, turret 2 still passes 2 to syncIdAfter, not 1.
        for (size_t i = 0; i < turrets.size(); ++i) {
            if (turrets[i].weapon)
                turrets[i].weapon->setId(syncIdAfter(weaponSyncId, int32_t(i)));
        }
        vehicle->reset(false);
        vehicle->moveTo(position);
        vehicle->resetControls();
        mGame->expireGrenadesAtVehicle(vehicle);
        vehicle->resetBody(orientation);
        if (preventAiPick)
            vehicle->startAiPickPrevention();
        return;
    }
    // Reached only when no wreck fits. The -1 stands where the other method, spawnVehicle, passes
    // its spawn point.
    Vehicle* vehicle = mGame->spawnVehicle(vehicleIndex, position, -1, ownerFactionId, true, vehicleSyncId,
                                           weaponSyncId, false);
    if (!vehicle)
        return;
    vehicle->resetBody(orientation);
    if (preventAiPick)
        vehicle->startAiPickPrevention();
}

bool CreateVehicleEvent::replay(Interaction& to, GameServices&) const {
    to.createVehicle(vehicleIndex, position, orientation, ownerFactionId, vehicleSyncId, weaponSyncId,
                     preventAiPick, true);
    return true;
}

void Interaction::removeVehicle(Vehicle* vehicle, bool replaying) {
    // The stream is picked from the vehicle's position, so this has to come before the removal.
    std::ostream& stream = vehicle ? positionStream(vehicle->getPosition()) : getBlockStream(-1);
    record(stream, replaying, RemoveVehicleEvent{vehicle});
    if (skipsApply(replaying) || !vehicle)
        return;
    vehicle->removeNow();
}

bool RemoveVehicleEvent::replay(Interaction& to, GameServices&) const {
    to.removeVehicle(vehicle, true);
    return true;
}

void Interaction::setVehicleLocked(Vehicle* vehicle, bool locked, bool replaying) {
    std::ostream& stream = vehicle ? positionStream(vehicle->getPosition()) : getBlockStream(-1);
    record(stream, replaying, SetVehicleLockedEvent{vehicle, locked});
    if (skipsApply(replaying) || !vehicle)
        return;
    vehicle->setLocked(locked);
}

bool SetVehicleLockedEvent::replay(Interaction& to, GameServices&) const {
    to.setVehicleLocked(vehicle, locked, true);
    return true;
}

void Interaction::setVehicleHealth(Vehicle* vehicle, float health, bool replaying) {
    std::ostream& stream = vehicle ? positionStream(vehicle->getPosition()) : getBlockStream(-1);
    record(stream, replaying, SetVehicleHealthEvent{vehicle, health});
    if (skipsApply(replaying) || !vehicle)
        return;
    vehicle->setHealth(health, nullptr);
}

bool SetVehicleHealthEvent::replay(Interaction& to, GameServices&) const {
    to.setVehicleHealth(vehicle, health, true);
    return true;
}

void Interaction::spotVehicle(Vehicle* vehicle, Character* spotter, int32_t factionId, bool replaying) {
    record(mGlobalStream, replaying, SpotVehicleEvent{vehicle, spotter, factionId});
    if (skipsApply(replaying) || !vehicle || !mGame)
        return;
    // The spotter's own faction wins over factionId, which counts only when no spotter is given. A
    // spotter of faction 1 with factionId 2 reports to faction 1.
    Faction* faction = spotter ? spotter->getFaction() : mGame->getRegistry().getFaction(factionId);
    if (faction)
        faction->reportEnemyVehicle(vehicle, spotter);
}

bool SpotVehicleEvent::replay(Interaction& to, GameServices&) const {
    to.spotVehicle(vehicle, spotter, factionId, true);
    return true;
}

void Interaction::takeOverVehicle(Character* occupant, Character* taker, bool friendly, bool replaying) {
    record(characterPositionStream(occupant), replaying, TakeOverVehicleEvent{occupant, taker, friendly});
    if (skipsApply(replaying) || !occupant)
        return;
    const Vehicle* vehicle = occupant->getVehicle();
    // Mode 0 in the vehicle's spec keeps the occupant in place: nobody speaks and he is not made
    // to jump.
    if (!vehicle || !vehicle->getSpec() || vehicle->getSpec()->characterLeaveRequestMode == 0)
        return;
    if (taker) {
        // In a friendly take-over the taker speaks, in a hostile one the occupant. Without a taker
        // nobody speaks, but the occupant still jumps below.
        Character* speaker = friendly ? taker : occupant;
        const char* key = friendly ? "Step out, kid" : "hostile vehicle takeover";
        if (CharacterSpec* spec = speaker->getCharacterSpec())
            speaker->say(spec->texts.getRandom(key));
    }
    occupant->setJump(true);
}

bool TakeOverVehicleEvent::replay(Interaction& to, GameServices&) const {
    to.takeOverVehicle(occupant, taker, friendly, true);
    return true;
}
