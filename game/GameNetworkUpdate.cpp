// Per-client object updates: the objects near one user's soldier, written by
// the server in its step and mirrored by the client, which drops what the
// update no longer lists.

#include "game/Game.h"

#include "core/BinaryStream.h"
#include "core/Log.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "factions/TeamInfo.h"
#include "items/CarryItem.h"
#include "items/Grenade.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterController.h"
#include "soldiers/Person.h"
#include "world/World.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>
#include <string>

namespace {

// Up to this many characters near a user are all listed; from here on those
// far from the point ahead of the soldier are left out.
const size_t UPDATE_CHARACTERS_UNFILTERED = 7;
// Measured as the sum of the x and z distances, so the area kept is a diamond on the ground and
// height plays no part.
const float UPDATE_CHARACTER_RANGE = 100.0f;
const float UPDATE_LOOK_AHEAD = 15.0f;

// The fewest bytes of each listed update form, for checking counts.
const std::streamsize UPDATE_MIN_CHARACTER_BYTES = 9;
// Adds up as the id (4), the index byte (1), the sync id (4), the weapon id (4) and the dynamic
// flag (1).
const std::streamsize UPDATE_MIN_VEHICLE_BYTES = 14;
// An id (4), an index byte (1) and a sync id (4), the head that readFreeItemUpdate reads.
const std::streamsize UPDATE_MIN_ITEM_BYTES = 9;
const std::streamsize UPDATE_MIN_STATIC_OBJECT_BYTES = 5;

// The kind picks one of two separate messages: vehicles travel alone, and everything else shares
// the other. Writer and reader must agree on these values.
const int32_t UPDATE_OBJECTS = 0;
const int32_t UPDATE_VEHICLES = 1;

// Refuses a count that the remaining bytes could not hold, so a corrupt number cannot drive a long
// loop of reads. With 30 bytes left and a minimum of 9, a count of 3 passes and 4 fails.
bool readUpdateCount(std::istream& in, std::streamsize minBytes, int32_t& count, const char* what) {
    readInt32(in, count, false);
    // Dividing the bytes left, rather than multiplying the count, keeps a huge count from
    // overflowing the check.
    if (!in || count < 0 || std::streamsize(count) > bytesLeft(in) / minBytes) {
        log(std::string("WARNING: malformed object update, ") + what + " count " + std::to_string(count));
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

// Three block widths: the block's neighbours and half a block beyond.
float updateRange(const World* world, int32_t columns) {
    // For a world of size 1024 with 16 columns a block is 64 wide and the range is 192. Without a
    // world or columns the range is 0, and the strict comparison in gatherUpdateVehicles then lets
    // no vehicle through.
    return world && columns > 0 ? world->getSize() / float(columns) * 1.5f * 2.0f : 0.0f;
}

template <typename T>
bool isReadInUpdate(const std::vector<T*>& list, const T* object) {
    return std::find(list.begin(), list.end(), object) != list.end();
}

// Reads the count and the listed objects of one item kind, then drops each
// live one the list left out; false for bytes that cannot be read.
template <typename T, typename Read, typename Drop>
bool readListedItems(std::istream& in, const char* what, const std::vector<T*>& live, Read read, Drop drop) {
    int32_t count = 0;
    if (!readUpdateCount(in, UPDATE_MIN_ITEM_BYTES, count, what))
        return false;
    std::vector<T*> listed;
    // A failed read returns before the dropping pass below, so a broken list removes no item of
    // its kind.
    for (int32_t i = 0; i < count; ++i) {
        T* object = nullptr;
        if (!read(object))
            return false;
        listed.push_back(object);
    }
    // The list passed in is the registry's own, which dropping may change, so the loop walks a
    // copy. It is taken after the reads and so includes items just made; those are in the listed
    // set and stay. With 3, 5 and 8 live and 5 and 9 listed, 3 and 8 are dropped.
    const std::vector<T*> old = live;
    for (T* object : old) {
        if (!isReadInUpdate(listed, object))
            drop(object);
    }
    return true;
}

// Every free item's update opens with its id, its specification index and
// the server's sync id: a mirror finds the item by id or makes it, then reads
// the item's own part. False, with the stream failed, when it cannot.
template <typename T, typename Find, typename Make, typename ReadRest>
bool readFreeItemUpdate(std::istream& in, T*& item, Find find, Make make, ReadRest readRest) {
    int32_t id = -1;
    int32_t specIndex = -1;
    int32_t syncId = -1;
    readInt32(in, id, false);
    readIndexByte(in, specIndex, false);
    readInt32(in, syncId, false);
    if (!in)
        return false;
    // A negative id skips the lookup and goes straight to making the item.
    item = id >= 0 ? find(id) : nullptr;
    if (!item)
        item = make(specIndex, syncId);
    // Failing the stream as well as returning false means that later checks on the stream see the
    // refusal too.
    if (!item || !readRest(*item, specIndex)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    return bool(in);
}

// The rest of an item that carries its specification: an item made for an
// unknown one stays unread.
template <typename T, typename Spec>
bool readSpecifiedItem(std::istream& in, T& item, Spec* spec, const char* specError) {
    // Tested before any byte of the item's own part is read. On success the specification is set
    // on items that already existed too, so the index in the update decides.
    if (!spec) {
        log(specError);
        return false;
    }
    item.read(in);
    item.setSpec(spec);
    return true;
}

}  // namespace

// Relevance.

void Game::gatherUpdateCharacters(const Character* soldier, std::vector<Character*>& out) const {
    // The result replaces whatever the vector held. Without simulation every character is listed
    // and neither the block nor the distance matters.
    out.clear();
    if (noSimulation) {
        out.insert(out.end(), objectRegistry->getCharacters().begin(), objectRegistry->getCharacters().end());
        return;
    }
    blockGrid->getCharactersNearBlock(soldier->getWorldBlock(), out, false);
    if (out.size() <= UPDATE_CHARACTERS_UNFILTERED)
        return;
    const Ogre::Vector3& aim = soldier->getAimDirection();
    // Only the horizontal part of the aim is used and it is not scaled back to full length, so a
    // soldier aiming steeply up or down has a point closer to himself.
    const Ogre::Vector3 ahead =
        soldier->getPosition() + Ogre::Vector3(aim.x, 0.0f, aim.z) * UPDATE_LOOK_AHEAD;
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](const Character* character) {
                                 // The user's own soldier must stay in the list: the client
                                 // removes each character an update leaves out, and would lose the
                                 // one it controls.
                                 if (character == soldier)
                                     return false;
                                 // With the point ahead at x 15, z 0, a character at x 75, z 40
                                 // gives 60 + 40 = 100 and is kept, while one at z 41 gives 101
                                 // and is left out.
                                 const Ogre::Vector3 position = character->getPosition();
                                 return std::fabs(position.x - ahead.x) + std::fabs(position.z - ahead.z) >
                                        UPDATE_CHARACTER_RANGE;
                             }),
              out.end());
}

void Game::gatherUpdateVehicles(const WorldBlock* block, std::vector<Vehicle*>& out) const {
    out.clear();
    if (noSimulation) {
        out.insert(out.end(), objectRegistry->getVehicles().begin(), objectRegistry->getVehicles().end());
        return;
    }
    if (!block)
        return;
    // Distance is taken from the centre of the block, not from the soldier, so moving about inside
    // one block does not change which vehicles are in range.
    const Ogre::Vector3 centre = block->getCenter();
    const float range = updateRange(blockGrid->getWorld(), blockGrid->getColumnCount());
    for (Vehicle* vehicle : objectRegistry->getVehicles()) {
        const Ogre::Vector3 position = vehicle->getPosition();
        // The larger of the two axis distances is compared, which makes the area a square.
        // Inactive vehicles are left out, and the client switches off its own copies of those in
        // turn.
        if (vehicle->isActive() && std::max(std::fabs(position.x - centre.x), std::fabs(position.z - centre.z)) < range)
            out.push_back(vehicle);
    }
}

// Update forms.

void Game::writeCharacterUpdate(std::ostream& out, Character* character) {
    // The id goes out twice because the reader takes a person id and a character id; it looks the
    // character up by its person's id, so both are the same number.
    const int32_t personId = character->getPersonId();
    writeInt32(out, personId);
    writeInt32(out, personId);
    const bool dead = character->isDead();
    // A dead soldier's form ends after this flag, which gives the 9 bytes of the smallest
    // character form.
    writeBool(out, dead);
    if (dead)
        return;
    // Position and input sequence come ahead of the full form because the client must compare them
    // with its prediction before it knows how to treat the rest.
    writeVector3(out, character->getPosition());
    const CharacterController* controller = character->getController();
    writeUInt8(out, controller ? controller->getInputSequence() : 0);
    writeCharacter(out, character);
}

// Succeeds with a null character when the update reports a death for a soldier this client does
// not have; the caller then has nothing to add to its list. On a refusal the stream is failed.
bool Game::readCharacterUpdate(std::istream& in, bool requested, Character*& character) {
    // A full display would let the answer to a request overrule an in-sync
    // prediction; this server's display never asks for that.
    (void)requested;
    character = nullptr;
    int32_t personId = -1;
    int32_t characterId = -1;
    bool dead = false;
    readInt32(in, personId, false);
    readInt32(in, characterId, false);
    readBool(in, dead, false);
    if (!in)
        return false;
    Person* person = personId >= 0 ? objectRegistry->findPerson(personId) : nullptr;
    character = characterId >= 0 ? objectRegistry->findCharacterByPersonId(characterId) : nullptr;
    if (dead) {
        // The person's own state is tested first, so repeated updates about the same dead soldier
        // do not make him die again.
        if (person && character && character->getPerson() && !character->getPerson()->isDead())
            character->die(false);
        // The character is still handed back, so the caller counts it as listed and does not
        // remove the body.
        return true;
    }

    Ogre::Vector3 position;
    int32_t sequence = 0;
    readVector3(in, position, false);
    readUInt8(in, sequence, false);
    if (!in)
        return false;
    // One person, one soldier: an update that pairs them otherwise is refused.
    if ((character && character->getPerson() != person) ||
        (!character && objectRegistry->findCharacterOfPerson(person))) {
        log("WARNING: object update names character " + std::to_string(characterId) + " with person " +
            std::to_string(personId));
        in.setstate(std::ios::failbit);
        character = nullptr;
        return false;
    }
    // When set, the readers below still have to consume their bytes, since the next fields follow
    // directly, but the local prediction is kept over the server's values.
    bool skip = false;
    if (character && isLocalUserCharacter(character)) {
        CharacterController* controller = character->getController();
        Vehicle* vehicle = character->getVehicle();
        const bool driving = vehicle && vehicle->getDriver() == character;
        // On a mismatch, applying and recording of input are switched off and the server's state
        // is taken in full. A later update that reconciles switches them back to the configured
        // settings in the other branch.
        if (!character->reconcileWithSnapshot(position, sequence)) {
            showHudMessage("OUT OF SYNC - RESYNCING! RTT: " + std::to_string(int32_t(getPing() * 1000.0f)) + "ms");
            if (controller) {
                controller->setApplying(false);
                controller->setRecording(false);
            }
            // The vehicle's controller is touched only when this soldier drives it; a passenger's
            // prediction has no part in its movement.
            if (driving) {
                vehicle->getController()->setApplying(false);
                vehicle->getController()->setRecording(false);
                vehicle->setDisplayOffset(Ogre::Vector3::ZERO);
                vehicle->setDisplayRotation(Ogre::Quaternion::IDENTITY);
            }
        } else {
            if (controller) {
                controller->setApplying(applyCharacterControls);
                controller->setRecording(recordCharacterControls);
            }
            if (driving) {
                vehicle->getController()->setApplying(applyVehicleControls);
                vehicle->getController()->setRecording(recordVehicleControls);
            }
            // The prediction agreed with the server, so the older snapshot must not overwrite what
            // the player has done since.
            skip = true;
        }
    }

    bool createdPerson = false;
    WorldBlock* oldBlock = nullptr;
    if (person) {
        // Taken before unserialize, which can move the person to another block; the comparison
        // further down needs the block the character is still listed in.
        oldBlock = person->getWorldBlock();
    } else {
        // A person made here has no local state worth keeping, so skipping is turned off and every
        // value is taken from the stream.
        person = objectRegistry->createPerson();
        createdPerson = true;
        skip = false;
    }
    person->unserialize(in, skip);
    if (!in || !person->getWorldBlock()) {
        if (!person->getWorldBlock())
            log("invalid person worldblock while unserializing, 2");
        // A person that existed before the update is left alone, as a character may still point to
        // it.
        if (createdPerson)
            objectRegistry->deletePerson(person);
        in.setstate(std::ios::failbit);
        character = nullptr;
        return false;
    }
    WorldBlock* block = person->getWorldBlock();

    bool newPrimary = false;
    bool newSecondary = false;
    if (character) {
        // Reading the person changes its block but not the blocks' character lists, so the
        // character is moved by hand. A person who had no block before is just added.
        if (block != oldBlock) {
            if (oldBlock)
                oldBlock->removeCharacter(character);
            block->addCharacter(character);
        }
        // The primary slot is read before the secondary, as they lie in the stream. Both depend on
        // the person having been read already, because the weapon indexes come from it.
        if (!readWeaponSlot(in, character, true, skip, newPrimary) ||
            !readWeaponSlot(in, character, false, skip, newSecondary))
            return false;
        character->readState(in, skip);
        if (!in)
            return false;
        // Looked at after readState, when the hand is up to date. A weapon made by this update
        // joins the world here if it ended up in the hand; one that was already there is not added
        // a second time.
        Weapon* inHand = character->getCurrentWeapon();
        if (inHand && ((newPrimary && inHand == character->getPrimaryWeapon()) ||
                       (newSecondary && inHand == character->getSecondaryWeapon())))
            inHand->addToWorld();
    } else {
        // The soldier is new to this client. If none can be had for the person's group, the person
        // is deleted too, whether made just now or known before, so none is left without a
        // soldier.
        character = takePooledCharacter(person);
        if (!character) {
            log("WARNING: object update names a soldier of group " + std::to_string(person->getSoldierGroupId()) +
                " without a soldier model");
            objectRegistry->deletePerson(person);
            in.setstate(std::ios::failbit);
            return false;
        }
        // The person must be attached before the slots are read, since readWeaponSlot asks the
        // character's person which weapon each slot holds.
        character->setPerson(person);
        block->addCharacter(character);
        if (!readWeaponSlot(in, character, true, skip, newPrimary) ||
            !readWeaponSlot(in, character, false, skip, newSecondary))
            return false;
        character->readState(in, skip);
        if (!in)
            return false;
        // Shown last, once weapons and state are in place.
        character->makeVisible();
    }
    if (character->isVisible()) {
        character->refreshPose(true);
        if (Weapon* inHand = character->getCurrentWeapon())
            inHand->setDisplayOffset(Ogre::Vector3::ZERO);
    }
    return true;
}

// Brings one slot in line with the server: a negative id means an empty slot, a matching weapon is
// updated in place, and anything else is replaced. The slot owns its weapon, so the old one is
// deleted here. newWeapon is true only when one was made.
bool Game::readWeaponSlot(std::istream& in, Character* character, bool primary, bool skip, bool& newWeapon) {
    newWeapon = false;
    int32_t id = -1;
    readInt32(in, id, false);
    if (!in)
        return false;
    Weapon* current = primary ? character->getPrimaryWeapon() : character->getSecondaryWeapon();
    bool wasInHand = false;
    // The slot's weapon goes, and the hand lets go of it.
    auto removeCurrent = [&]() {
        if (!current)
            return;
        // The hand and the slot are cleared before the delete, so neither keeps a pointer to a
        // weapon that is gone.
        if (character->getCurrentWeapon() == current) {
            wasInHand = true;
            character->setCurrentWeapon(nullptr);
        }
        if (primary)
            character->setPrimaryWeapon(nullptr);
        else
            character->setSecondaryWeapon(nullptr);
        delete current;
        current = nullptr;
    };
    if (id < 0) {
        // An in-sync local soldier keeps his weapon even when the snapshot shows an empty slot.
        if (!skip)
            removeCurrent();
        return true;
    }
    const Person* person = character->getPerson();
    const int32_t specIndex =
        primary ? person->getPrimaryWeaponSlot().index : person->getSecondaryWeaponSlot().index;
    Weapon* weapon = current;
    // The same id is not enough: weapon 12 with index 3 is replaced when the person's slot now
    // says index 4. This happens even when skip is set.
    if (!current || current->getId() != id || current->getSpecIndex() != specIndex) {
        removeCurrent();
        weapon = createWeapon(specIndex, id);
        // The old weapon is already gone by now, so a failure leaves the slot empty.
        if (!weapon) {
            in.setstate(std::ios::failbit);
            return false;
        }
        newWeapon = true;
    }
    weapon->read(in, skip);
    // True just for a weapon made above, because removeCurrent has set current to null. It goes
    // into the slot after its state is read, and back into the hand if the one it replaces was
    // held.
    if (weapon != current) {
        if (primary)
            character->setPrimaryWeapon(weapon, true);
        else
            character->setSecondaryWeapon(weapon, true);
        if (wasInHand)
            character->setCurrentWeapon(weapon);
    }
    return bool(in);
}

void Game::writeVehicleUpdate(std::ostream& out, Vehicle* vehicle) {
    writeInt32(out, vehicle->getId());
    writeVehicle(out, vehicle);
}

// The id decides the path: a known vehicle gets its state refreshed, an unknown one is built by
// readVehicle from the same bytes.
bool Game::readVehicleUpdate(std::istream& in, Vehicle*& vehicle) {
    int32_t id = -1;
    readInt32(in, id, false);
    vehicle = in && id >= 0 ? objectRegistry->findVehicle(id) : nullptr;
    if (vehicle) {
        // The head of the full form names what the vehicle already is.
        int32_t specIndex = -1;
        int32_t syncId = -1;
        int32_t weaponId = -1;
        bool dynamic = false;
        // These four reads only move the stream past the head to where the state begins; the
        // values are not used. They must match the order in the full form.
        readIndexByte(in, specIndex, true);
        readInt32(in, syncId, true);
        readInt32(in, weaponId, true);
        readBool(in, dynamic, true);
        vehicle->readState(in, false);
    } else if (!in || !readVehicle(in)) {
        return false;
    } else {
        // readVehicle returns no pointer, so this relies on the new vehicle being the last in the
        // registry.
        vehicle = objectRegistry->getVehicles().back();
    }
    // Undoes the switching off that happens when an update leaves the vehicle out.
    vehicle->setActive(true);
    return bool(in);
}

void Game::writeGrenadeUpdate(std::ostream& out, const Grenade* grenade) {
    writeInt32(out, grenade->getId());
    writeGrenade(out, grenade);
}

bool Game::readGrenadeUpdate(std::istream& in, Grenade*& grenade) {
    return readFreeItemUpdate(
        in, grenade, [this](int32_t id) { return objectRegistry->findGrenadeBySyncUid(id); },
        [this](int32_t specIndex, int32_t syncId) {
            // The zero vectors are placeholders; the item's own part is read right after it is
            // made.
            return spawnGrenade(specIndex, Ogre::Vector3::ZERO, Ogre::Vector3::ZERO, false, nullptr, std::string(),
                                syncId);
        },
        [&](Grenade& read, int32_t specIndex) {
            return readSpecifiedItem(in, read, contentTables->getProjectileSpec(specIndex),
                                     "ERROR, invalid grenade specification");
        });
}

void Game::writeCarryItemUpdate(std::ostream& out, const CarryItem* item) {
    writeInt32(out, item->getId());
    writeCarryItem(out, item);
}

bool Game::readCarryItemUpdate(std::istream& in, CarryItem*& item) {
    return readFreeItemUpdate(
        in, item, [this](int32_t id) { return objectRegistry->findCarryItem(id); },
        [this](int32_t specIndex, int32_t syncId) {
            return spawnCarryItem(specIndex, Ogre::Vector3::ZERO, Ogre::Vector3::ZERO, std::string(), syncId);
        },
        [&](CarryItem& read, int32_t specIndex) {
            return readSpecifiedItem(in, read, contentTables->getCarryItemSpec(specIndex),
                                     "ERROR, invalid item specification");
        });
}

void Game::writeFreeWeaponUpdate(std::ostream& out, const Weapon* weapon) {
    writeInt32(out, weapon->getId());
    writeFreeWeapon(out, weapon);
}

bool Game::readFreeWeaponUpdate(std::istream& in, Weapon*& weapon) {
    return readFreeItemUpdate(
        in, weapon, [this](int32_t id) { return objectRegistry->findWeaponBySyncUid(id); },
        [this](int32_t specIndex, int32_t syncId) -> Weapon* {
            // The server numbers every weapon; a mirror cannot.
            if (syncId < 0)
                log("WARNING: synced free weapon without an id");
            // Zero is a valid id. A null result makes readFreeItemUpdate fail the stream, which
            // ends the whole update.
            Weapon* made = syncId >= 0 ? createWeapon(specIndex, syncId) : nullptr;
            if (!made)
                return nullptr;
            made->addToWorld();
            made->randomizeSpin();
            // Once in this list the weapon takes part in the dropping pass, so a later update that
            // leaves it out removes it.
            objectRegistry->mutableFreeWeapons().push_back(made);
            return made;
        },
        [&](Weapon& read, int32_t) {
            read.read(in, false);
            return true;
        });
}

// The update of one user.

bool Game::writeObjectUpdate(std::ostream& out, int32_t machineId, int32_t kind) {
    // Every check comes before the first write, so false means that nothing has gone into the
    // stream.
    if (machineId < 0 || size_t(machineId) >= userCharacters.size() || (kind != UPDATE_OBJECTS && kind != UPDATE_VEHICLES))
        return false;
    Character* soldier = userCharacters[size_t(machineId)];
    const WorldBlock* block = soldier ? soldier->getWorldBlock() : nullptr;
    if (!block)
        return false;

    if (kind == UPDATE_VEHICLES) {
        // The scratch vectors are members reused from one call to the next; each gather replaces
        // the old contents.
        gatherUpdateVehicles(block, updateVehiclesScratch);
        writeInt32(out, int32_t(updateVehiclesScratch.size()));
        for (Vehicle* vehicle : updateVehiclesScratch)
            writeVehicleUpdate(out, vehicle);
        return true;
    }

    // The sections carry no tags or lengths: characters, grenades, carry items, free weapons,
    // static objects, areas, factions, users, squad. readObjectUpdate reads them in this same
    // order, so a change here needs the same change there.
    gatherUpdateCharacters(soldier, updateCharactersScratch);
    writeInt32(out, int32_t(updateCharactersScratch.size()));
    for (Character* character : updateCharactersScratch)
        writeCharacterUpdate(out, character);

    if (noSimulation) {
        updateGrenadesScratch.assign(objectRegistry->getGrenades().begin(), objectRegistry->getGrenades().end());
        updateCarryItemsScratch.assign(objectRegistry->getCarryItems().begin(), objectRegistry->getCarryItems().end());
        updateWeaponsScratch.assign(objectRegistry->getFreeWeapons().begin(), objectRegistry->getFreeWeapons().end());
    } else {
        blockGrid->gatherFreeItemsNearBlock(block, updateGrenadesScratch);
        gatherCarryItemsNearBlock(block, updateCarryItemsScratch);
        gatherFreeWeaponsNearBlock(block, updateWeaponsScratch);
    }
    writeInt32(out, int32_t(updateGrenadesScratch.size()));
    for (const Grenade* grenade : updateGrenadesScratch)
        writeGrenadeUpdate(out, grenade);
    writeInt32(out, int32_t(updateCarryItemsScratch.size()));
    for (const CarryItem* item : updateCarryItemsScratch)
        writeCarryItemUpdate(out, item);
    writeInt32(out, int32_t(updateWeaponsScratch.size()));
    for (const Weapon* weapon : updateWeaponsScratch)
        writeFreeWeaponUpdate(out, weapon);

    // Chosen by block even without simulation, unlike the lists above.
    gatherDestructibleStaticObjectsNearBlock(block, updateStaticsScratch);
    writeInt32(out, int32_t(updateStaticsScratch.size()));
    for (const StaticObject* object : updateStaticsScratch)
        writeStaticObjectState(out, object);

    // No count is written for areas or factions, so server and client must hold the same ones in
    // the same order or each later byte is misread.
    for (const GovernArea* base : objectRegistry->getGovernAreas())
        base->writeState(out);
    for (const auto& entry : objectRegistry->getFactions())
        entry.second->writeState(out);
    writeUsers(out, soldier->getFactionId());
    // Squads are keyed by their leader's character. A missing entry and a null one both write
    // false, and no members follow.
    auto squad = objectRegistry->getTeamInfos().find(soldier);
    const bool leads = squad != objectRegistry->getTeamInfos().end() && squad->second;
    writeBool(out, leads);
    if (leads)
        squad->second->writeMembers(out);
    return true;
}

// Changes are applied as they are read, so a false result leaves the earlier sections in effect;
// nothing is rolled back.
bool Game::readObjectUpdate(std::istream& in, int32_t kind, bool requested) {
    int32_t count = 0;
    if (kind == UPDATE_VEHICLES) {
        if (!readUpdateCount(in, UPDATE_MIN_VEHICLE_BYTES, count, "vehicle"))
            return false;
        std::vector<Vehicle*> read;
        for (int32_t i = 0; i < count; ++i) {
            Vehicle* vehicle = nullptr;
            if (!readVehicleUpdate(in, vehicle))
                return false;
            read.push_back(vehicle);
        }
        // Vehicles left out are switched off but stay in the registry, so a later update finds
        // them again by id. Characters and free items left out are removed instead.
        for (Vehicle* vehicle : objectRegistry->getVehicles()) {
            if (!isReadInUpdate(read, vehicle))
                vehicle->setActive(false);
        }
        return true;
    }
    if (kind != UPDATE_OBJECTS) {
        log("WARNING: object update of unknown kind " + std::to_string(kind));
        return false;
    }

    if (!readUpdateCount(in, UPDATE_MIN_CHARACTER_BYTES, count, "character"))
        return false;
    std::vector<Character*> readCharacters;
    for (int32_t i = 0; i < count; ++i) {
        Character* character = nullptr;
        if (!readCharacterUpdate(in, requested, character))
            return false;
        if (character)
            readCharacters.push_back(character);
    }
    // A copy, because removing characters while walking the registry's own list would upset the
    // loop.
    const std::vector<Character*> listed = objectRegistry->getCharacters();
    for (Character* character : listed) {
        if (isReadInUpdate(readCharacters, character))
            continue;
        // Fetched before the character is removed, as the pointer may not be readable afterwards.
        // The person goes last, when its character no longer needs it.
        Person* person = character->getPerson();
        removeCharacter(character);
        if (person)
            objectRegistry->deletePerson(person);
    }

    if (!readListedItems(
            in, "grenade", objectRegistry->getGrenades(),
            [&](Grenade*& grenade) { return readGrenadeUpdate(in, grenade); },
            [&](Grenade* grenade) { removeGrenade(grenade); }))
        return false;
    if (!readListedItems(
            in, "carry item", objectRegistry->getCarryItems(),
            [&](CarryItem*& item) { return readCarryItemUpdate(in, item); },
            [&](CarryItem* item) { removeCarryItem(item); }))
        return false;
    if (!readListedItems(
            in, "free weapon", objectRegistry->getFreeWeapons(),
            [&](Weapon*& weapon) { return readFreeWeaponUpdate(in, weapon); },
            [&](Weapon* weapon) {
                // Taken out of the game first and deleted second, so the game does not go on
                // holding a deleted weapon.
                removeWeapon(weapon);
                delete weapon;
            }))
        return false;

    if (!readUpdateCount(in, UPDATE_MIN_STATIC_OBJECT_BYTES, count, "static object"))
        return false;
    // Static objects have no dropping pass: those the update does not list keep the state they
    // had.
    for (int32_t i = 0; i < count; ++i) {
        if (!readStaticObjectState(in))
            return false;
    }
    // The result is not tested here; a stream that fails stays failed, so a later check picks it
    // up.
    for (GovernArea* base : objectRegistry->getGovernAreas())
        base->readState(in);
    for (const auto& entry : objectRegistry->getFactions()) {
        if (!entry.second->readState(in)) {
            log("WARNING: malformed object update, state of faction " + std::to_string(entry.first));
            return false;
        }
    }
    if (!readUsers(in))
        return false;

    bool hasSquad = false;
    readBool(in, hasSquad, false);
    if (hasSquad) {
        if (Character* player = getPlayerCharacter()) {
            TeamInfo* squad = objectRegistry->getOrCreateTeamInfo(player);
            squad->readMembers(in);
            // The count kept on the character follows the list just read, so the two agree.
            player->setSquadMemberCount(int32_t(squad->getMembers().size()));
        } else {
            // Without a local player the members are read into a throwaway squad, so their bytes
            // are still consumed and covered by the check below.
            TeamInfo scratch;
            scratch.setGame(this);
            scratch.readMembers(in);
        }
    }
    // Catches a failure in the reads above that had no check of their own, such as the squad's.
    if (!in) {
        log("WARNING: malformed object update, cut short");
        return false;
    }
    return true;
}
