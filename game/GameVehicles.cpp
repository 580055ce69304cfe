/*
 * Carries the battle's vehicles from creation to reuse. A vehicle taken out of play is marked
 * inactive rather than deleted here, and once its remove timer has run out respawnVehicles can
 * have respawnVehicleAt revive the same object; with none to reuse, a new one is requested through
 * the Interaction. Spawn points carry the state between these passes: boundVehicle is the current
 * vehicle and boundVehicles remembers one per specification. Each update moves the vehicles, then
 * collides them, then settles their rest state. Holders are kept apart from owners and follow from
 * the soldiers standing near.
 */
#include "game/Game.h"

#include "app/headless/VisualManagerInterface.h"
#include "config/SoldierGroup.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/RandomGenerator.h"
#include "core/StringUtil.h"
#include "core/physics/ParticleSystem.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/Owner.h"
#include "definitions/VehicleSpec.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "items/Grenade.h"
#include "items/Item.h"
#include "items/ItemRules.h"
#include "items/SyncId.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "metagame/MetaGameInterface.h"
#include "network/Interaction.h"
#include "progression/Journal.h"
#include "world/VehicleWorldCollisionHandler.h"
#include "world/World.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <algorithm>
#include <map>
#include <set>

// The battle's vehicles: their per-update pass (timers, physics, removal,
// collisions and ground), their creation, the respawn at the map's vehicle
// spawn points and who holds a parked vehicle.

namespace {

// Half the side of the square around a vehicle whose soldiers decide its
// holder.
const float HOLDER_SQUARE_HALF_SIZE = 10.0f;
// Remote charges this near a respawned vehicle (x-z) expire, with those
// riding on it.
const float GRENADE_EXPIRY_DISTANCE = 7.0f;

// Broken and its remove timer run out, and no longer in play.
bool isGone(const Vehicle* vehicle) {
    // Both parts are needed: updateVehicles can deactivate a broken vehicle before its timer ends,
    // and until then it is not gone. Null is not gone either, so callers test for a missing
    // vehicle separately.
    return vehicle && vehicle->isReadyForRemoval() && !vehicle->isActive();
}

// A support point below the ground is lifted by at most 0.15 plus its speed
// into the ground.
void liftSupportPoint(Game& game, Vehicle* vehicle, int32_t index) {
    const Ogre::Vector3 point = vehicle->getSupportPoint(index);
    Ogre::Vector3 normal = Ogre::Vector3::UNIT_Y;
    const float height =
        game.getBlockGrid().getGroundHeightWithNormal(point, normal, game.getBlockGrid().getBlockAt(point));
    // A point at or above the ground needs no contact. The negated form also turns away a height
    // that is not a number.
    if (!(height > point.y))
        return;
    // A point 0.4 deep moving into the ground at 0.1 is lifted by 0.25 and the rest is left for
    // later updates. At a speed of 1 the allowance is 1.15, so it is lifted the full 0.4. Moving
    // away from the ground adds nothing.
    const float allowance = 0.15f + std::max(0.0f, -normal.dotProduct(vehicle->getSupportPointVelocity(index)));
    const Ogre::Vector3 contact = point + Ogre::Vector3(0.0f, std::min(height - point.y, allowance), 0.0f);
    const uint32_t surface =
        game.getBlockGrid().getWorld() ? uint32_t(game.getBlockGrid().getWorld()->getSurfaceIndex(contact)) : 0u;
    float out = 0.0f;
    vehicle->resolveSupportContact(index, contact, normal, surface, out);
}

}  // namespace

void Game::updateVehicles(float dt) {
    if (paused)
        return;
    const std::vector<Vehicle*>& vehicles = objectRegistry->getVehicles();
    for (size_t i = 0; i < vehicles.size(); ++i) {
        Vehicle* vehicle = vehicles[i];
        // Comes before the activity test so that the timer also runs for vehicles already out of
        // play. Without that, one deactivated early would never become reusable.
        vehicle->updateRemoveTimer(dt);
        if (!vehicle->isActive())
            continue;
        vehicle->updateFrozenState();
        vehicle->update(dt);
        // Asked again because the update itself may have taken the vehicle out of play.
        if (!vehicle->isActive())
            continue;
        if (vehicle->isReadyForRemoval()) {
            vehicle->runCleanup();
            vehicle->setActive(false);
        }
        // Without a wreck to show, a broken vehicle leaves at once.
        const VehicleSpec* spec = vehicle->getSpec();
        // This does not bring the respawn forward, since isGone still waits for the remove timer.
        // A missing specification counts as having no wreck.
        if (vehicle->isActive() && vehicle->isBroken() && !(spec && spec->hasBrokenChassisVisual)) {
            vehicle->runCleanup();
            vehicle->setActive(false);
        }
    }
    // Runs after the whole first loop, so collisions see every active vehicle at its position for
    // this update, not a mix of old and new ones.
    collideVehicles();
    for (size_t i = 0; i < vehicles.size(); ++i) {
        Vehicle* vehicle = vehicles[i];
        if (!vehicle->isActive())
            continue;
        // The frozen state is worked out again after the collisions, and only vehicles that are
        // not frozen go on to the rest test.
        vehicle->updateFrozenState();
        if (!vehicle->isFrozen())
            vehicle->updateRestState();
    }
}

void Game::collideVehicles() {
    std::vector<WorldBlock*>& nearBlocks = nearBlocksScratch;
    const std::vector<Vehicle*>& vehicles = objectRegistry->getVehicles();
    for (size_t i = 0; i < vehicles.size(); ++i) {
        Vehicle* vehicle = vehicles[i];
        if (!vehicle->isActive() || vehicle->isFrozen())
            continue;
        VehicleWorldCollisionHandler handler(objectRegistry.get(), this);
        const Ogre::Vector3 position = vehicle->getPosition();
        WorldBlock* block = blockGrid->getBlockAt(position);
        if (!block)
            return;
        handler.setVehicle(vehicle);
        // A vehicle at rest skips static objects and the ground, but is still processed against
        // the vehicle list.
        const bool moving = !vehicle->isAtRest();
        if (moving) {
            nearBlocks.clear();
            blockGrid->getBlocksNearBorder(block, position, nearBlocks);
            // The nearby blocks contribute only their static objects. With the vehicle list
            // cleared, vehicles are dealt with once, in the call after this branch.
            for (WorldBlock* near : nearBlocks) {
                handler.setStaticObjects(&near->getStaticObjects());
                handler.setVehicles(nullptr, nullptr);
                handler.process();
            }
            handler.setStaticObjects(&block->getStaticObjects());
        } else {
            handler.setStaticObjects(nullptr);
        }
        handler.setVehicles(&vehicles, vehicle);
        handler.setFirstVehicleIndex(int32_t(i) + 1);
        handler.process();
        if (!moving)
            continue;
        // Tires first; the body corners only while some tire has lost the
        // ground, else the first corner alone.
        bool allTiresGrip = true;
        for (const VehicleTire& tire : vehicle->getTires())
            allTiresGrip = allTiresGrip && tire.contactTimer > 0.0f;
        // With 4 tires that all grip, last is 5 and points 0 to 4 are handled. Without any tires
        // allTiresGrip stays true, so only point 0 is.
        const int32_t tires = vehicle->getTireCount();
        const int32_t last = allTiresGrip ? tires + 1 : vehicle->getSupportPointCount();
        for (int32_t j = 0; j < last; ++j)
            liftSupportPoint(*this, vehicle, j);
    }
}

// Has to be called after the vehicle has been moved, because the distance is measured from its
// current position.
void Game::expireGrenadesAtVehicle(Vehicle* vehicle) {
    if (!vehicle)
        return;
    const Ogre::Vector3 position = vehicle->getPosition();
    for (Grenade* grenade : objectRegistry->getGrenades()) {
        const GrenadeSpec* spec = grenade->getSpec();
        if (!grenade->isArmed() || !spec || spec->projectile.triggerKind != ProjectileSpec::TRIGGER_REMOTE)
            continue;
        // A charge riding on the vehicle still lies where the vehicle was
        // until its next update.
        const Ogre::Vector3 offset = grenade->getPosition() - position;
        // Height is ignored and squares are compared: an offset of 5 and 4 gives 41, under 49, and
        // the charge expires, while 5 and 5 gives 50 and it stays.
        if (grenade->getAttachment().vehicle == vehicle ||
            offset.x * offset.x + offset.z * offset.z < GRENADE_EXPIRY_DISTANCE * GRENADE_EXPIRY_DISTANCE)
            grenade->setLifetime(true, -1.0f);
    }
}

// Creates and registers a new vehicle. The failures that return null come before the allocation,
// so there is nothing to undo.
Vehicle* Game::spawnVehicle(int32_t specIndex, const Ogre::Vector3& position, int32_t spawnPointIndex,
                            int32_t ownerFactionId, bool explicitOwner, int32_t vehicleSyncId, int32_t weaponSyncId,
                            bool loading) {
    const std::vector<VehicleSpawnRecord>& vehicleSpawnPoints = objectRegistry->getVehicleSpawnPoints();
    VehicleSpec* spec = contentTables->getVehicleSpec(specIndex);
    if (!spec) {
        log("ERROR, spawning vehicle, invalid specification index " + std::to_string(specIndex));
        return nullptr;
    }
    // An index outside the list, such as -1, is allowed and means that the vehicle belongs to no
    // spawn point. The base then stays null.
    const VehicleSpawnRecord* record = spawnPointIndex >= 0 && size_t(spawnPointIndex) < vehicleSpawnPoints.size()
                                           ? &vehicleSpawnPoints[size_t(spawnPointIndex)]
                                           : nullptr;
    // Only these vehicles are owned through a base. The others get an owner that holds a faction
    // directly.
    const bool byBase = !explicitOwner && spec->existence == 0 && spec->owner != 1;
    GovernArea* base = nullptr;
    if (byBase && record) {
        WorldBlock* block = blockGrid->getBlockAt(record->position);
        if (!block) {
            log("ERROR, vehicle being spawned in invalid spawn position, " + vector3Text(record->position));
            return nullptr;
        }
        base = block->getGovernArea();
    }

    Vehicle* vehicle = new Vehicle(objectRegistry->getIds().vehicles);
    vehicle->attachToGame(this);
    // A negative id keeps the one given by the constructor; 0 is a valid id and replaces it.
    if (vehicleSyncId >= 0)
        vehicle->setId(vehicleSyncId);
    vehicle->setSpec(spec);
    for (size_t slot = 0; slot < spec->turrets.size(); ++slot) {
        const int32_t weaponIndex = spec->turrets[slot].weaponIndex;
        if (weaponIndex < 0 || size_t(weaponIndex) >= contentTables->getWeaponSpecs().size()) {
            // The slot stays empty; the rest of the vehicle serves.
            log("ERROR, invalid weapon at slot " + std::to_string(slot) + " for vehicle " + spec->name);
            continue;
        }
        // The id follows from the slot number, not from how many weapons were created, so a
        // skipped slot does not shift the ids of later ones.
        const int32_t uid = syncIdAfter(weaponSyncId, int32_t(slot));
        if (Weapon* weapon = createWeapon(weaponIndex, uid))
            vehicle->addTurret(weapon);
    }
    if (visualManager)
        vehicle->setVisualObject(visualManager->createVehicleVisual(vehicle, spec->visual.chassis.meshName));
    if (spec->hasSpawnPoint) {
        MobileSpawnPoint point;
        point.setVehicle(vehicle);
        objectRegistry->mutableMobileSpawnPoints().push_back(point);
    }
    // Must go to the end of the list: respawnVehicles takes the last entry as the vehicle it has
    // just placed.
    objectRegistry->mutableVehicles().push_back(vehicle);
    vehicle->getController()->setApplying(applyVehicleControls);
    vehicle->getController()->setRecording(recordVehicleControls);

    if (byBase) {
        OwnerByGovernArea* owner = new OwnerByGovernArea();
        owner->setGovernArea(base);
        vehicle->setOwner(owner);
    } else {
        // A negative faction index leaves this owner as constructed, with no faction set.
        OwnerByFaction* owner = new OwnerByFaction();
        if (ownerFactionId >= 0)
            owner->setFaction(ownerFactionId);
        vehicle->setOwner(owner);
    }
    // While loading, the vehicle is only remembered under its specification, and the point's
    // current vehicle is left as it is.
    if (!explicitOwner && spec->existence == 0)
        bindVehicleToSpawnPoint(spawnPointIndex, vehicle, !loading);
    // The reset comes before the move and the frozen state is worked out last, when the vehicle is
    // in place. respawnVehicleAt keeps the same order, so change both together.
    vehicle->reset(loading);
    vehicle->moveTo(position);
    vehicle->resetControls();
    // A vehicle restored by loading is not reported as a new spawn.
    if (!loading) {
        if (MetaGameInterface* metagame = getMetaGameInterface())
            metagame->sendVehicleSpawnEvent(vehicle);
        if (journal)
            journal->onVehicleSpawned(vehicle);
    }
    vehicle->updateFrozenState();
    return vehicle;
}

// Files the vehicle under its specification, replacing an earlier one of the same kind, and makes
// it the point's current vehicle only if asked. The return value is makeCurrent itself, whether or
// not anything was bound.
bool Game::bindVehicleToSpawnPoint(int32_t pointIndex, Vehicle* vehicle, bool makeCurrent) {
    std::vector<VehicleSpawnRecord>& vehicleSpawnPoints = objectRegistry->mutableVehicleSpawnPoints();
    if (pointIndex < 0 || size_t(pointIndex) >= vehicleSpawnPoints.size() || !vehicle)
        return makeCurrent;
    VehicleSpawnRecord& point = vehicleSpawnPoints[size_t(pointIndex)];
    point.boundVehicles[vehicle->getSpecIndex()] = vehicle;
    if (makeCurrent)
        point.boundVehicle = vehicle;
    return makeCurrent;
}

// The answer depends on who owns the base around the point now, so it can change when the base
// changes hands. A point outside any base, or in one without an active faction, enables nothing.
bool Game::isVehicleEnabledAt(const VehicleSpawnRecord& point, const VehicleSpec* spec) const {
    const WorldBlock* block = blockGrid->getBlockAt(point.position);
    const GovernArea* base = block ? block->getGovernArea() : nullptr;
    const Faction* faction = base ? objectRegistry->getFaction(base->getOwnerId()) : nullptr;
    if (!faction || !faction->isActive())
        return false;
    const auto& groups = faction->getSoldierGroups();
    // Only the soldier group with key 0 decides; vehicles listed by other groups do not count.
    auto found = groups.find(0);
    if (found == groups.end())
        return false;
    // Specifications are matched by pointer, so spec has to be the very object that the group
    // lists.
    const std::vector<VehicleSpec*>& enabled = found->second->getVehicles();
    return std::find(enabled.begin(), enabled.end(), spec) != enabled.end();
}

// Puts a vehicle at the point, reviving the given one or asking via for a new one when it is null.
// With neither a vehicle nor via, nothing happens.
void Game::respawnVehicleAt(Vehicle* vehicle, int32_t specIndex, const VehicleSpawnRecord& point,
                            Interaction* via, int32_t bindingIndex, int32_t ownerFactionId) {
    Ogre::Vector3 target = point.position;
    // The height stored in the point is replaced: over ground at 12 the vehicle is placed at 12.5.
    target.y = blockGrid->getGroundHeightWithObject(target, nullptr, nullptr) + 0.5f;
    if (!vehicle) {
        if (via)
            via->spawnVehicle(specIndex, target, point.orientation, bindingIndex, ownerFactionId, -1, -1, false);
        return;
    }
    // A vehicle whose timer has run out may still be active here, and then gets the cleanup that
    // updateVehicles would have given it. This must precede setActive(true), after which the old
    // state can no longer be told.
    if (vehicle->isActive() && vehicle->isReadyForRemoval()) {
        vehicle->runCleanup();
        vehicle->setActive(false);
    }
    vehicle->setActive(true);
    vehicle->reset(false);
    vehicle->moveTo(target);
    vehicle->resetBody(point.orientation);
    vehicle->resetControls();
    // Follows moveTo, so that charges around the new place expire and not those around the old
    // one.
    expireGrenadesAtVehicle(vehicle);
    if (MetaGameInterface* metagame = getMetaGameInterface())
        metagame->sendVehicleSpawnEvent(vehicle);
    if (journal)
        journal->onVehicleSpawned(vehicle);
    vehicle->updateFrozenState();
}

// Works in two passes. Specifications with existence 0 are refilled point by point; those with
// existence 1 are limited to one placement per owner, at a random point among those that qualify.
void Game::respawnVehicles() {
    std::vector<VehicleSpawnRecord>& vehicleSpawnPoints = objectRegistry->mutableVehicleSpawnPoints();
    for (size_t p = 0; p < vehicleSpawnPoints.size(); ++p) {
        VehicleSpawnRecord& point = vehicleSpawnPoints[p];
        // A point is refilled only when it has no current vehicle or that one is gone. A wreck
        // with time left on its timer still holds the point.
        if (point.boundVehicle && !isGone(point.boundVehicle))
            continue;
        int32_t chosen = -1;
        // The order of the ids is a priority: if 4 and 7 are listed and both enabled, 4 is taken.
        for (int32_t id : point.ids) {
            const VehicleSpec* spec = contentTables->getVehicleSpec(id);
            if (spec && spec->existence == 0 && isVehicleEnabledAt(point, spec)) {
                chosen = id;
                break;
            }
        }
        if (chosen < 0)
            continue;
        // The outgoing vehicle is filed under its own specification before the pointer is
        // overwritten. If the base's owner changes the choice from 4 to 7, vehicle 4 can be found
        // again when 4 is next chosen.
        if (point.boundVehicle)
            point.boundVehicles[point.boundVehicle->getSpecIndex()] = point.boundVehicle;
        auto bound = point.boundVehicles.find(chosen);
        // Null here makes respawnVehicleAt ask for a new vehicle, with the point's index passed
        // along for the binding.
        point.boundVehicle = bound == point.boundVehicles.end() ? nullptr : bound->second;
        const WorldBlock* block = blockGrid->getBlockAt(point.position);
        const GovernArea* base = block ? block->getGovernArea() : nullptr;
        const int32_t owner = block ? (base ? base->getOwnerId() : -1) : 0;
        respawnVehicleAt(point.boundVehicle, chosen, point, objectRegistry->getInteraction(), int32_t(p), owner);
    }

    // A set, because several points may offer the same specification and each is to be handled
    // once.
    std::set<int32_t> perFaction;
    for (const VehicleSpawnRecord& point : vehicleSpawnPoints) {
        for (int32_t id : point.ids) {
            const VehicleSpec* spec = contentTables->getVehicleSpec(id);
            if (spec && spec->existence == 1)
                perFaction.insert(id);
        }
    }
    for (int32_t specIndex : perFaction) {
        const VehicleSpec* spec = contentTables->getVehicleSpec(specIndex);
        // Spawn point indices grouped by the owner of the base they lie in. An owner gets an entry
        // only together with a point, so no list below is empty.
        std::map<int32_t, std::vector<size_t>> candidates;
        for (size_t p = 0; p < vehicleSpawnPoints.size(); ++p) {
            const VehicleSpawnRecord& point = vehicleSpawnPoints[p];
            const WorldBlock* block = blockGrid->getBlockAt(point.position);
            if (!block || std::find(point.ids.begin(), point.ids.end(), specIndex) == point.ids.end() ||
                !isVehicleEnabledAt(point, spec))
                continue;
            // A specification that reserves its point cannot take one whose vehicle is still in
            // play; others may share it.
            if (spec->reserves_spawn_point && point.boundVehicle && !isGone(point.boundVehicle))
                continue;
            const GovernArea* base = block->getGovernArea();
            candidates[base ? base->getOwnerId() : -1].push_back(p);
        }
        for (const auto& entry : candidates) {
            const int32_t owner = entry.first;
            Vehicle* reused = nullptr;
            bool hasLiving = false;
            // The first non-dynamic vehicle with this specification and owner settles the matter:
            // a gone one is reused, while any other, even a wreck waiting for its timer, blocks a
            // new placement.
            for (Vehicle* vehicle : objectRegistry->getVehicles()) {
                if (vehicle->isDynamic() || vehicle->getSpecIndex() != specIndex || vehicle->getOwnerId() != owner)
                    continue;
                if (isGone(vehicle))
                    reused = vehicle;
                else
                    hasLiving = true;
                break;
            }
            if (hasLiving)
                continue;
            const std::vector<size_t>& points = entry.second;
            // The list holds at least one point, so the modulo is valid, and the unsigned
            // conversion keeps the index in range even for a negative random number.
            const size_t picked = points[size_t(randomInt()) % points.size()];
            respawnVehicleAt(reused, specIndex, vehicleSpawnPoints[picked], objectRegistry->getInteraction(), -1,
                             owner);
            if (!spec->reserves_spawn_point)
                continue;
            // When these points were collected none had a vehicle in play, so clearing them drops
            // no occupied point. It leaves the picked one as the only reservation in this list.
            for (size_t p : points)
                vehicleSpawnPoints[p].boundVehicle = nullptr;
            Vehicle* placed = reused;
            if (reused) {
                // Points outside this owner's list may still name the reused vehicle, for example
                // after their base has changed hands. Left alone, they would seem occupied once it
                // is back in play.
                for (VehicleSpawnRecord& point : vehicleSpawnPoints) {
                    if (point.boundVehicle == reused &&
                        std::find(point.ids.begin(), point.ids.end(), specIndex) != point.ids.end())
                        point.boundVehicle = nullptr;
                }
            } else if (!objectRegistry->getVehicles().empty()) {
                placed = objectRegistry->getVehicles().back();
            }
            vehicleSpawnPoints[picked].boundVehicle = placed;
        }
    }
}

// Changes the holder of a parked vehicle when soldiers of another faction stand near it and none
// of the present holder do. The owner is only read.
void Game::updateVehicleHolders() {
    for (size_t i = 0; i < objectRegistry->getVehicles().size(); ++i) {
        Vehicle* vehicle = objectRegistry->getVehicles()[i];
        const VehicleSpec* spec = vehicle->getSpec();
        if (!vehicle->isActive() || vehicle->isBroken() || vehicle->isLocked() || !spec || spec->name.empty())
            continue;
        const Ogre::Vector3 position = vehicle->getPosition();
        WorldBlock* block = blockGrid->getBlockAt(position);
        if (!block)
            continue;
        // The square measures 20 by 20 around the vehicle. It can reach over a block's edge, so
        // soldiers are counted over a range of blocks and not just in the vehicle's own.
        const Ogre::Vector3 half(HOLDER_SQUARE_HALF_SIZE, WorldBlock::BOX_HALF_HEIGHT, HOLDER_SQUARE_HALF_SIZE);
        const Ogre::AxisAlignedBox square(position - half, position + half);
        int32_t column = 0, row = 0;
        block->getGridIndex(column, row);
        int32_t firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
        blockGrid->getBlockRange(column, row, firstColumn, firstRow, lastColumn, lastRow, 1);
        const int32_t owner = vehicle->getOwnerId();
        const int32_t holder = vehicle->getHolderId();
        const GovernArea* base = block->getGovernArea();
        const bool inOwnersBase = base && base->getOwnerId() == owner;
        const int32_t others = countOtherFactions(&getRegistry());
        // Factions are tried in turn and the first that qualifies takes the vehicle; a larger
        // number of soldiers gives no precedence.
        for (int32_t j = 0; j < others; ++j) {
            const int32_t other = otherFactionIndex(holder, j, &getRegistry());
            int32_t count = 0;
            bool holderPresent = false;
            for (int32_t c = firstColumn; c <= lastColumn && !holderPresent; ++c) {
                for (int32_t r = firstRow; r <= lastRow; ++r) {
                    const WorldBlock* near = blockGrid->getBlock(c, r);
                    if (!near)
                        continue;
                    // One soldier of the holder in any of the blocks is enough to keep the
                    // vehicle. This ends the block search and then, below, the search through the
                    // factions.
                    if (near->countSoldiersInBox(0, holder, square) > 0) {
                        holderPresent = true;
                        break;
                    }
                    count += near->countSoldiersInBox(0, other, square);
                }
            }
            if (holderPresent)
                break;
            if (count <= 0)
                continue;
            int32_t newHolder = holder;
            // With owner 0 and holder 0, hostile faction 1 takes over, unless the vehicle stands
            // in a base of faction 0. With holder 1, soldiers of faction 0 win it back anywhere. A
            // faction that is neither hostile to the owner nor the owner changes nothing, and the
            // next one is tried.
            if (areHostileFactions(owner, other) && !inOwnersBase)
                newHolder = other;
            else if (other == owner)
                newHolder = owner;
            if (newHolder != holder) {
                vehicle->setHolderId(newHolder, true);
                break;
            }
        }
    }
}
