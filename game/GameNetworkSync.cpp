// The whole battle in one snapshot for a client that joins, and the
// per-object forms that the snapshot and the object updates share. The
// writers and readers below are one table: they must stay in step field by
// field.

#include "game/Game.h"

#include "app/headless/AuralManagerInterface.h"
#include "app/headless/VisualHudInterface.h"
#include "core/BinaryStream.h"
#include "core/Log.h"
#include "definitions/VehicleSpec.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "items/CarryItem.h"
#include "items/Grenade.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "network/Interaction.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <istream>
#include <ostream>
#include <string>

namespace {

// The fewest bytes each listed form takes: a count beyond what the rest of
// the message could hold is refused before anything is read.
const std::streamsize SNAPSHOT_MIN_CHARACTER_BYTES = 8;
// An index byte, two 32-bit ids and a flag: 1 + 4 + 4 + 1.
const std::streamsize SNAPSHOT_MIN_VEHICLE_BYTES = 10;
// An index byte and an id, the common head of grenades, carry items and free weapons.
const std::streamsize SNAPSHOT_MIN_ITEM_BYTES = 5;
// An id and the single byte of intact state.
const std::streamsize SNAPSHOT_MIN_STATIC_OBJECT_BYTES = 5;
const std::streamsize SNAPSHOT_MIN_SCORE_ENTRY_BYTES = 20;

// A count read from the server's bytes, checked against what is left.
bool readSnapshotCount(std::istream& in, std::streamsize minBytes, int32_t& count, const char* what) {
    readInt32(in, count, false);
    // The division gives the largest count that could still fit: with 95 bytes left and 10 per
    // vehicle, 9 passes and 10 is refused.
    if (!in || count < 0 || std::streamsize(count) > bytesLeft(in) / minBytes) {
        log(std::string("WARNING: malformed sync, ") + what + " count " + std::to_string(count));
        // Later reads on this stream now fail as well, so a caller that tests only the stream also
        // notices.
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

}  // namespace

// The person goes first because the reader needs it to pick a soldier model and to look up the
// weapon slots. A weapon is sent as id and body without its kind, which the reader takes from the
// person's slot; -1 without a body stands for an empty slot.
void Game::writeCharacter(std::ostream& out, Character* character) {
    Person* person = character->getPerson();
    person->serialize(out);
    for (Weapon* weapon : {character->getPrimaryWeapon(), character->getSecondaryWeapon()}) {
        writeInt32(out, weapon ? weapon->getId() : -1);
        if (weapon)
            weapon->write(out);
    }
    character->writeState(out);
}

// Builds the soldier in the order written and undoes the work on failure: until a character exists
// only the person has to be deleted, afterwards discard takes both out. Each false return leaves
// failbit set.
bool Game::readCharacter(std::istream& in) {
    Person* person = objectRegistry->createPerson();
    person->unserialize(in, false);
    // The world block is required because the character is entered in it at the end.
    if (!in || !person->getWorldBlock()) {
        if (!person->getWorldBlock())
            log("CHECK, invalid worldblock while unserializing");
        objectRegistry->deletePerson(person);
        in.setstate(std::ios::failbit);
        return false;
    }
    Character* character = takePooledCharacter(person);
    if (!character) {
        log("WARNING: snapshot names a soldier of group " + std::to_string(person->getSoldierGroupId()) +
            " without a soldier model");
        objectRegistry->deletePerson(person);
        in.setstate(std::ios::failbit);
        return false;
    }
    character->setPerson(person);
    // Out of play again with its person: the half-read soldier is not kept.
    auto discard = [&]() {
        // The character goes before its person, which it still refers to.
        removeCharacter(character);
        objectRegistry->deletePerson(person);
        in.setstate(std::ios::failbit);
        return false;
    };
    for (int32_t slot = 0; slot < 2; ++slot) {
        int32_t id = -1;
        readInt32(in, id, false);
        Weapon* weapon = nullptr;
        if (id >= 0) {
            // The slot's index tells createWeapon which kind to make, so the person has to be read
            // by now.
            const ItemSlot& keys = slot == 0 ? person->getPrimaryWeaponSlot() : person->getSecondaryWeaponSlot();
            weapon = createWeapon(keys.index, id);
            if (!weapon)
                return discard();
            weapon->read(in, false);
        }
        // Null is passed on too, so an empty slot is set explicitly on a character that comes from
        // a pool.
        if (slot == 0)
            character->setPrimaryWeapon(weapon);
        else
            character->setSecondaryWeapon(weapon);
    }
    character->readState(in, false);
    if (!in)
        return discard();
    character->makeVisible();
    // Fetched again, since the reads after the first test could have changed it.
    WorldBlock* block = person->getWorldBlock();
    if (!block) {
        log("CHECK, invalid worldblock while unserializing");
        return discard();
    }
    // Comes last, so that a discarded soldier has not been entered in a block here.
    block->addCharacter(character);
    return true;
}

// More than a write: once the state is out, the transform is updated and the display offset and
// rotation are cleared, as the reader does on its side. That is why the vehicle is not const.
void Game::writeVehicle(std::ostream& out, Vehicle* vehicle) {
    writeIndexByte(out, vehicle->getSpecIndex());
    writeInt32(out, vehicle->getId());
    // The id of turret 0's weapon goes into the head because spawning takes it as an argument; -1
    // means there is none.
    const Weapon* mounted = vehicle->getTurretWeapon(0);
    writeInt32(out, mounted ? mounted->getId() : -1);
    writeBool(out, vehicle->isDynamic());
    vehicle->writeState(out);
    vehicle->updateTransform();
    vehicle->setDisplayOffset(Ogre::Vector3::ZERO);
    vehicle->setDisplayRotation(Ogre::Quaternion::IDENTITY);
}

namespace {

// Reads the head of a vehicle's full form and spawns it.
Vehicle* spawnSyncedVehicle(Game& game, std::istream& in, bool slave) {
    int32_t specIndex = -1;
    int32_t id = -1;
    int32_t weaponId = -1;
    bool dynamic = false;
    readIndexByte(in, specIndex, false);
    readInt32(in, id, false);
    readInt32(in, weaponId, false);
    readBool(in, dynamic, false);
    // One test covers all four reads, since a failed stream stays failed.
    if (!in)
        return nullptr;
    const VehicleSpec* spec = game.getContent().getVehicleSpec(specIndex);
    // A mirror cannot number mounted weapons itself.
    const bool unnumbered = spec && slave && weaponId < 0 && !spec->turrets.empty();
    if (unnumbered)
        log("WARNING: synced vehicle " + std::to_string(id) + " without a mounted weapon id");
    // Spawned at the origin under the ids from the stream; its state follows in the caller.
    Vehicle* vehicle =
        unnumbered ? nullptr : game.spawnVehicle(specIndex, Ogre::Vector3::ZERO, -1, -1, false, id, weaponId, true);
    if (!vehicle) {
        in.setstate(std::ios::failbit);
        return nullptr;
    }
    vehicle->setDynamic(dynamic);
    return vehicle;
}

}  // namespace

// The vehicle must exist before its state can be read into it, so the head alone decides what is
// spawned.
bool Game::readVehicle(std::istream& in) {
    Vehicle* vehicle = spawnSyncedVehicle(*this, in, slaveMode);
    if (!vehicle)
        return false;
    vehicle->readState(in, false);
    vehicle->setDisplayOffset(Ogre::Vector3::ZERO);
    vehicle->setDisplayRotation(Ogre::Quaternion::IDENTITY);
    return bool(in);
}

// Index and id lead because the reader has to spawn the grenade before it can hand the remaining
// bytes to it.
void Game::writeGrenade(std::ostream& out, const Grenade* grenade) {
    writeIndexByte(out, grenade->getSpecIndex());
    writeInt32(out, grenade->getId());
    grenade->write(out);
}

bool Game::readGrenade(std::istream& in) {
    int32_t specIndex = -1;
    int32_t id = -1;
    readIndexByte(in, specIndex, false);
    readInt32(in, id, false);
    // After a failed read the index and id mean nothing, so no spawn is tried. A null result thus
    // covers both a broken stream and a refused spawn.
    Grenade* grenade =
        in ? spawnGrenade(specIndex, Ogre::Vector3::ZERO, Ogre::Vector3::ZERO, false, nullptr, std::string(), id)
           : nullptr;
    if (!grenade) {
        in.setstate(std::ios::failbit);
        return false;
    }
    grenade->read(in);
    return bool(in);
}

// Laid out like a grenade: index, id, then the item's own body.
void Game::writeCarryItem(std::ostream& out, const CarryItem* item) {
    writeIndexByte(out, item->getSpecIndex());
    writeInt32(out, item->getId());
    item->write(out);
}

// Follows the same steps as readGrenade, down to setting failbit when there is no item to read
// into.
bool Game::readCarryItem(std::istream& in) {
    int32_t specIndex = -1;
    int32_t id = -1;
    readIndexByte(in, specIndex, false);
    readInt32(in, id, false);
    CarryItem* item =
        in ? spawnCarryItem(specIndex, Ogre::Vector3::ZERO, Ogre::Vector3::ZERO, std::string(), id) : nullptr;
    if (!item) {
        in.setstate(std::ios::failbit);
        return false;
    }
    item->read(in);
    return bool(in);
}

// Unlike a carried weapon this form names its kind, because there is no person's slot to supply
// it.
void Game::writeFreeWeapon(std::ostream& out, const Weapon* weapon) {
    writeIndexByte(out, weapon->getSpecIndex());
    writeInt32(out, weapon->getId());
    weapon->write(out);
}

bool Game::readFreeWeapon(std::istream& in) {
    int32_t specIndex = -1;
    int32_t id = -1;
    readIndexByte(in, specIndex, false);
    readInt32(in, id, false);
    // The server numbers every weapon; a mirror cannot.
    if (in && id < 0)
        log("WARNING: synced free weapon without an id");
    Weapon* weapon = in && id >= 0 ? createWeapon(specIndex, id) : nullptr;
    if (!weapon) {
        in.setstate(std::ios::failbit);
        return false;
    }
    weapon->addToWorld();
    weapon->read(in, false);
    // writeCompleteSync walks this list, so a weapon not entered here would be absent from a
    // snapshot.
    objectRegistry->mutableFreeWeapons().push_back(weapon);
    return bool(in);
}

// The id names the object, so the reader does not depend on the order in which objects were
// gathered.
void Game::writeStaticObjectState(std::ostream& out, const StaticObject* object) {
    writeInt32(out, object->getId());
    object->writeIntact(out);
}

bool Game::readStaticObjectState(std::istream& in) {
    int32_t id = -1;
    readInt32(in, id, false);
    StaticObject* object = in && id >= 0 ? objectRegistry->findStaticObject(id) : nullptr;
    if (object) {
        object->readIntact(in);
    } else {
        // An unknown id is not an error: its one state byte is skipped so that the next object
        // starts at the right place. Should writeIntact write more than a byte, this skip has to
        // grow with it.
        int32_t ignored = 0;
        readUInt8(in, ignored, true);
    }
    return bool(in);
}

// Clears out first, so a scratch vector can be passed again and again. Objects in inactive blocks
// are left out.
void Game::gatherDestructibleStaticObjects(std::vector<StaticObject*>& out) const {
    out.clear();
    for (const WorldBlock* block : blockGrid->getWorldBlocks()) {
        if (!block->isActive())
            continue;
        for (StaticObject* object : block->getStaticObjects()) {
            if (object->isDestructible())
                out.push_back(object);
        }
    }
}

// Applies the same filter to a range of blocks around the given one. A null block gives an empty
// list.
void Game::gatherDestructibleStaticObjectsNearBlock(const WorldBlock* block, std::vector<StaticObject*>& out) const {
    out.clear();
    if (!block)
        return;
    int32_t column = 0;
    int32_t row = 0;
    block->getGridIndex(column, row);
    int32_t firstColumn = 0;
    int32_t firstRow = 0;
    int32_t lastColumn = 0;
    int32_t lastRow = 0;
    blockGrid->getBlockRange(column, row, firstColumn, firstRow, lastColumn, lastRow, 1);
    // Both ends of the range are inclusive.
    for (int32_t r = firstRow; r <= lastRow; ++r) {
        for (int32_t c = firstColumn; c <= lastColumn; ++c) {
            const WorldBlock* near = blockGrid->getBlock(c, r);
            if (!near || !near->isActive())
                continue;
            for (StaticObject* object : near->getStaticObjects()) {
                if (object->isDestructible())
                    out.push_back(object);
            }
        }
    }
}

// Nothing in the stream tags or measures a record, so a reader that loses its place cannot find it
// again. Lists of varying length therefore carry their count in front.
void Game::writeCompleteSync(std::ostream& out) {
    writeFloat(out, dayAngle);
    // No count is written here: both sides must hold the same bases in the same order.
    for (const GovernArea* base : objectRegistry->getGovernAreas())
        base->writeState(out);
    writeInt32(out, int32_t(objectRegistry->getCharacters().size()));
    for (Character* character : objectRegistry->getCharacters())
        writeCharacter(out, character);
    writeInt32(out, int32_t(objectRegistry->getVehicles().size()));
    for (Vehicle* vehicle : objectRegistry->getVehicles())
        writeVehicle(out, vehicle);
    writeInt32(out, int32_t(objectRegistry->getGrenades().size()));
    for (const Grenade* grenade : objectRegistry->getGrenades())
        writeGrenade(out, grenade);
    writeInt32(out, int32_t(objectRegistry->getCarryItems().size()));
    for (const CarryItem* item : objectRegistry->getCarryItems())
        writeCarryItem(out, item);
    writeInt32(out, int32_t(objectRegistry->getFreeWeapons().size()));
    for (const Weapon* weapon : objectRegistry->getFreeWeapons())
        writeFreeWeapon(out, weapon);
    // Gathered first because the count precedes the objects. The vector is a shared member, so
    // nothing may refill it before the loop ends.
    gatherDestructibleStaticObjects(updateStaticsScratch);
    writeInt32(out, int32_t(updateStaticsScratch.size()));
    for (const StaticObject* object : updateStaticsScratch)
        writeStaticObjectState(out, object);
    // Again without a count; states are matched to factions by their order in the map.
    for (const auto& entry : objectRegistry->getFactions())
        entry.second->writeState(out);
    writeUsers(out, -1);
    writeString(out, mapViewOverlay, true);
    writeString(out, scoreMaxText, true);
    // Unsigned, unlike the counts above, and so checked separately by the reader.
    writeUInt32(out, uint32_t(scoreEntries.size()));
    for (const auto& entry : scoreEntries) {
        writeString(out, entry.first, true);
        writeColour(out, entry.second);
    }
    writeFloat(out, winTimer);
    writeInt32(out, winnerFactionId);
    writeBool(out, winTimerRunning);
    writeString(out, soundtrack, true);
}

// Replaces the current battle with the snapshot. It stops at the first bad record, since the bytes
// after it cannot be located, and does not roll back: after false the state is incomplete.
bool Game::readCompleteSync(std::istream& in) {
    resetForFullSync();
    float phase = dayAngle;
    readFloat(in, phase, false);
    // Called while dayAngle still has its old value, because it takes both the old and the new
    // one.
    if (auralManager)
        auralManager->dayTimeChanged(dayAngle, phase, false);
    dayAngle = phase;
    for (GovernArea* base : objectRegistry->getGovernAreas())
        base->readState(in);
    int32_t count = 0;
    if (!readSnapshotCount(in, SNAPSHOT_MIN_CHARACTER_BYTES, count, "character"))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!readCharacter(in))
            return false;
    }
    if (!readSnapshotCount(in, SNAPSHOT_MIN_VEHICLE_BYTES, count, "vehicle"))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!readVehicle(in))
            return false;
    }
    if (!readSnapshotCount(in, SNAPSHOT_MIN_ITEM_BYTES, count, "grenade"))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!readGrenade(in))
            return false;
    }
    if (!readSnapshotCount(in, SNAPSHOT_MIN_ITEM_BYTES, count, "carry item"))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!readCarryItem(in))
            return false;
    }
    if (!readSnapshotCount(in, SNAPSHOT_MIN_ITEM_BYTES, count, "free weapon"))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!readFreeWeapon(in))
            return false;
    }
    if (!readSnapshotCount(in, SNAPSHOT_MIN_STATIC_OBJECT_BYTES, count, "static object"))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!readStaticObjectState(in))
            return false;
    }
    for (const auto& entry : objectRegistry->getFactions()) {
        if (!entry.second->readState(in)) {
            // The id is logged because the stream itself does not say whose state was being read.
            log("WARNING: malformed sync, state of faction " + std::to_string(entry.first));
            return false;
        }
    }
    if (!readUsers(in))
        return false;
    // Read into a local because the overlay is applied through its setter.
    std::string overlay;
    readString(in, overlay, false);
    setMapViewOverlay(overlay);
    readString(in, scoreMaxText, false);
    uint32_t entries = 0;
    readUInt32(in, entries, false);
    // The test of readSnapshotCount for an unsigned count: with 100 bytes left, at most 100 / 20 =
    // 5 entries pass.
    if (!in || std::streamsize(entries) > bytesLeft(in) / SNAPSHOT_MIN_SCORE_ENTRY_BYTES) {
        log("WARNING: malformed sync, score entry count " + std::to_string(entries));
        return false;
    }
    scoreEntries.clear();
    // Ends as soon as the stream fails. A half-read entry may still be added, but the test at the
    // end then returns false.
    for (uint32_t i = 0; i < entries && in; ++i) {
        std::pair<std::string, Ogre::ColourValue> entry(std::string(), Ogre::ColourValue::White);
        readString(in, entry.first, false);
        readColour(in, entry.second, false);
        scoreEntries.push_back(entry);
    }
    // These fields are not tested one by one; the check after the soundtrack covers them together.
    readFloat(in, winTimer, false);
    readInt32(in, winnerFactionId, false);
    readBool(in, winTimerRunning, false);
    // Placed after the scores and the timer, so the refresh finds the new values.
    if (hud)
        hud->refresh();
    if (auralManager)
        auralManager->refresh();
    readString(in, soundtrack, false);
    if (!in) {
        log("WARNING: malformed sync, cut short");
        return false;
    }
    // Reached only when the whole snapshot was read. An empty name requests no change of
    // soundtrack.
    if (!soundtrack.empty() && objectRegistry->getInteraction())
        objectRegistry->getInteraction()->setSoundtrack(soundtrack, true, true);
    return true;
}
