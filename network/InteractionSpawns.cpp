/*
 * Brings soldiers, weapons, grenades, carried items and vehicles into the world, takes soldiers
 * out of it, and records most of this as events. The creating methods settle a missing sync id
 * first, then record, then check whether this machine applies the action, and only then create the
 * object. That order lets a replay, which calls the same method with replaying set to true, create
 * it under the recorded id. removeCharacter is applied without the skip check, and spawnSoldier
 * records nothing. createPerson writes its event field by field, as the person's own data goes
 * along.
 */
#include "network/Interaction.h"

#include "config/SoldierGroup.h"
#include "core/BinaryStream.h"
#include "core/Log.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "game/facets/GameServices.h"
#include "items/Grenade.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "network/EventFields.h"
#include "network/InteractionEvents.h"
#include "network/ObjectReferences.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/BlockGrid.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"

// Soldiers, weapons, grenades, carried items and vehicles coming into the world.

namespace {

// A soldier placed higher than this has no ground under him yet.
const float PLACED_FALL_HEIGHT = 40.0f;

}  // namespace

void Interaction::removeCharacter(Character* character, bool replaying) {
    // Recording comes before the removal because the stream is chosen from the character.
    record(characterBlockStream(character), replaying, RemoveCharacterEvent{character});
    // Applied whatever the switches say: a client drops the soldier too.
    if (character && mGame)
        mGame->removeCharacter(character);
}

bool RemoveCharacterEvent::replay(Interaction& to, GameServices&) const {
    to.removeCharacter(character, true);
    return true;
}

void Interaction::createPerson(Person* person, WorldBlock* block, const Ogre::Vector3& position,
                               int32_t weaponSyncId, bool replaying) {
    // A negative id means none was given. Drawing it before the event is written keeps the id the
    // same in the event and for the soldier made here.
    if (weaponSyncId < 0 && mGame)
        weaponSyncId = mGame->getRegistry().getNextWeaponSyncUid();
    // A missing block is written as column -1 and row -1.
    int32_t column = -1;
    int32_t row = -1;
    if (block)
        block->getGridIndex(column, row);
    std::ostream& stream = getBlockStream(block && mGame ? mGame->getBlockGrid().getBlockIndex(block) : -1);
    if (std::ostream* out = recordInto(stream, replaying)) {
        EventWriter(*out).code(CREATE_PERSON);
        // A reader has to take the fields in this order. The person's data follows the reference
        // only if there is a person, so the reference must tell whether to read it.
        writePersonRef(*out, person);
        if (person)
            person->serialize(*out);
        writeInt32(*out, column);
        writeInt32(*out, row);
        writeVector3(*out, position);
        writeInt32(*out, weaponSyncId);
    }
    if (skipsApply(replaying) || !person || !block || !mGame)
        return;
    mGame->createCharacterForPerson(person, block, position, weaponSyncId);
}

void Interaction::placeCharacter(Character* character, WorldBlock* block, const Ogre::Vector3& position,
                                 Vehicle* boundVehicle, bool replaying) {
    int32_t column = -1;
    int32_t row = -1;
    if (block)
        block->getGridIndex(column, row);
    std::ostream& stream = getBlockStream(block && mGame ? mGame->getBlockGrid().getBlockIndex(block) : -1);
    record(stream, replaying, PlaceCharacterEvent{character, column, row, position, boundVehicle});
    if (skipsApply(replaying) || !block || !character)
        return;
    Person* person = character->getPerson();
    WorldBlock* current = person ? person->getWorldBlock() : nullptr;
    // Moves the character only if the block changes, so placing him again in the same block does
    // not add him twice. He leaves the old block before he joins the new one; without a person no
    // old block is known and he is just added.
    if (current != block) {
        if (current)
            current->removeCharacter(character);
        block->addCharacter(character);
    }
    character->setPosition(position);
    // Placed high up, the soldier falls.
    if (position.y > PLACED_FALL_HEIGHT)
        character->setGroundContact(false, Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_Y, nullptr);
    if (!boundVehicle)
        return;
    // A dead soldier keeps his new block and position but gets no seat.
    if (character->isDead()) {
        logVerbose("post character creation: bound vehicle given, but character is dead");
        return;
    }
    // Takes the first free seat, counting from 0: with seats 0 and 1 taken, he gets seat 2. If all
    // are taken he is left at the given position without a seat.
    for (int32_t seat = 0; seat < boundVehicle->getSeatCount(); ++seat) {
        if (!boundVehicle->getSlotCharacter(seat)) {
            character->setVehicle(boundVehicle, seat);
            return;
        }
    }
}

bool PlaceCharacterEvent::replay(Interaction& to, GameServices& game) const {
    // The block travels as column and row and is looked up in this machine's grid, since a pointer
    // has no meaning on another machine.
    to.placeCharacter(character, game.getBlockGrid().getBlock(column, row), position, boundVehicle, true);
    return true;
}

// Records nothing; replaying serves only the skip check. Null can mean a skipped call, an unknown
// faction or group, a failed spawn, or a soldier made without a body, so it does not prove
// failure.
Character* Interaction::spawnSoldier(int32_t factionId, Person* person, const Ogre::Vector3& position,
                                     int32_t soldierGroupId, bool replaying) {
    if (skipsApply(replaying) || !mGame)
        return nullptr;
    Faction* faction = mGame->getRegistry().getFaction(factionId);
    SoldierGroup* group = faction ? faction->getSoldierGroupOrDefault(soldierGroupId) : nullptr;
    // With 20 characters before and 21 after, the last one is returned. With 20 still, the spawn
    // went through but there is no character to hand back.
    const size_t before = mGame->getRegistry().getCharacters().size();
    if (!group || !mGame->spawnSoldier(factionId, group, person, position))
        return nullptr;
    // A soldier made in an active block is the last of the game's list; one
    // in an inactive block has no body yet.
    return mGame->getRegistry().getCharacters().size() > before ? mGame->getRegistry().getCharacters().back() : nullptr;
}

void Interaction::spawnWeapon(int32_t weaponIndex, const Ogre::Vector3& position, const Ogre::Vector3& velocity,
                              int32_t weaponSyncId, bool loaded, const std::string& reservedFor, bool replaying) {
    // Index -1 means no weapon; leaving here uses up no sync id and records no event.
    if (weaponIndex == -1)
        return;
    if (weaponSyncId < 0 && mGame)
        weaponSyncId = mGame->getRegistry().getNextWeaponSyncUid();
    record(positionStream(position), replaying,
           SpawnWeaponEvent{weaponIndex, position, velocity, weaponSyncId, loaded, reservedFor});
    if (skipsApply(replaying) || !mGame)
        return;
    Weapon* weapon = mGame->spawnWeapon(weaponIndex, position, velocity, reservedFor, weaponSyncId);
    // The game's spawnWeapon is not told about loaded, so the magazine is emptied afterwards.
    // Weapon class 3 is left as it was made, and so is a weapon without a spec.
    if (weapon && !loaded && weapon->getSpec() && weapon->getSpec()->weaponClass != 3)
        weapon->emptyMagazine();
}

bool SpawnWeaponEvent::replay(Interaction& to, GameServices&) const {
    to.spawnWeapon(weaponIndex, position, velocity, weaponSyncId, loaded, reservedFor.get(), true);
    return true;
}

void Interaction::spawnVehicle(int32_t vehicleIndex, const Ogre::Vector3& position,
                               const Ogre::Quaternion& orientation, int32_t spawnPointIndex, int32_t ownerFactionId,
                               int32_t vehicleSyncId, int32_t weaponSyncId, bool replaying) {
    if (vehicleSyncId < 0 && mGame)
        vehicleSyncId = mGame->getRegistry().getNextVehicleSyncUid();
    // The vehicle and its weapons are numbered apart, so one id may be given while the other is
    // drawn.
    if (weaponSyncId < 0 && mGame)
        weaponSyncId = mGame->getRegistry().getNextWeaponSyncUid();
    record(positionStream(position), replaying,
           SpawnVehicleEvent{vehicleIndex, position, orientation, spawnPointIndex, ownerFactionId, vehicleSyncId,
                             weaponSyncId});
    if (skipsApply(replaying) || !mGame)
        return;
    // The game's spawnVehicle takes no orientation, so the body is turned afterwards; a failed
    // spawn leaves nothing to turn.
    if (Vehicle* vehicle = mGame->spawnVehicle(vehicleIndex, position, spawnPointIndex, ownerFactionId, false,
                                               vehicleSyncId, weaponSyncId, false))
        vehicle->resetBody(orientation);
}

bool SpawnVehicleEvent::replay(Interaction& to, GameServices&) const {
    to.spawnVehicle(vehicleIndex, position, orientation, spawnPointIndex, ownerFactionId, vehicleSyncId,
                    weaponSyncId, true);
    return true;
}

void Interaction::spawnGrenade(int32_t projectileIndex, const Ogre::Vector3& position, const Ogre::Vector3& velocity,
                               bool armed, Character* holder, int32_t grenadeSyncId, const std::string& reservedFor,
                               bool replaying) {
    if (grenadeSyncId < 0 && mGame)
        grenadeSyncId = mGame->getRegistry().getNextGrenadeSyncUid();
    record(positionStream(position), replaying,
           SpawnGrenadeEvent{projectileIndex, position, velocity, armed, holder, grenadeSyncId, reservedFor});
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->spawnGrenade(projectileIndex, position, velocity, armed, holder, reservedFor, grenadeSyncId);
}

bool SpawnGrenadeEvent::replay(Interaction& to, GameServices&) const {
    to.spawnGrenade(projectileIndex, position, velocity, armed, holder, grenadeSyncId, reservedFor.get(), true);
    return true;
}

void Interaction::spawnCarryItem(int32_t carryItemIndex, const Ogre::Vector3& position, const Ogre::Vector3& velocity,
                                 const std::string& reservedFor, int32_t carryItemSyncId, bool replaying) {
    if (carryItemSyncId < 0 && mGame)
        carryItemSyncId = mGame->getRegistry().getNextCarryItemSyncUid();
    // The event keeps the id ahead of reservedFor, while the method takes them the other way
    // round, so watch both orders when adding a field.
    record(positionStream(position), replaying,
           SpawnCarryItemEvent{carryItemIndex, position, velocity, carryItemSyncId, reservedFor});
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->spawnCarryItem(carryItemIndex, position, velocity, reservedFor, carryItemSyncId);
}

bool SpawnCarryItemEvent::replay(Interaction& to, GameServices&) const {
    to.spawnCarryItem(carryItemIndex, position, velocity, reservedFor.get(), carryItemSyncId, true);
    return true;
}

void Interaction::spawnProjectile(int32_t projectileIndex, const Ogre::Vector3& position,
                                  const Ogre::Vector3& velocity, Person* thrower, int32_t grenadeSyncId,
                                  bool replaying) {
    if (grenadeSyncId < 0 && mGame)
        grenadeSyncId = mGame->getRegistry().getNextGrenadeSyncUid();
    record(positionStream(position), replaying,
           SpawnProjectileEvent{projectileIndex, position, velocity, thrower, grenadeSyncId});
    if (skipsApply(replaying) || !mGame)
        return;
    // The projectile is a grenade spawned armed and with no holder. The spawn has no parameter for
    // the thrower, so he is set on the result, even when he is null.
    if (Grenade* grenade = mGame->spawnGrenade(projectileIndex, position, velocity, true, nullptr, std::string(),
                                               grenadeSyncId))
        grenade->setThrower(thrower);
}

bool SpawnProjectileEvent::replay(Interaction& to, GameServices&) const {
    to.spawnProjectile(projectileIndex, position, velocity, thrower, grenadeSyncId, true);
    return true;
}
