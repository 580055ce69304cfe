/*
 * Reads event fields back from a stream, in the order in which the event's field list asks for
 * them. Plain values go through keep, which leaves the preset in place once the stream has failed;
 * lists and pairs are built from those reads. References to game objects are resolved through the
 * game's registry. A failed stream stays failed, so after a cut the remaining plain fields keep
 * their presets too.
 */
#include "network/EventReader.h"

#include "core/BinaryStream.h"
#include "definitions/ContentTables.h"
#include "game/facets/GameServices.h"
#include "items/PickupId.h"
#include "network/ObjectReferences.h"
#include "world/ObjectRegistry.h"

#include <map>

// Reads into a copy and stores it only if the stream is still good. Example: a preset of 5 with
// two bytes left for a 32-bit value stays 5, even if the read has touched the copy.
template <typename Value, typename Read>
void EventReader::keep(Value& value, Read read) {
    if (!mIn)
        return;
    Value arrived = value;
    read(arrived);
    if (mIn)
        value = arrived;
}

void EventReader::i32(int32_t& value) { keep(value, [this](int32_t& read) { readInt32(mIn, read, false); }); }
void EventReader::f32(float& value) { keep(value, [this](float& read) { readFloat(mIn, read, false); }); }
void EventReader::flag(bool& value) { keep(value, [this](bool& read) { readBool(mIn, read, false); }); }
void EventReader::byte(int32_t& value) { keep(value, [this](int32_t& read) { readInt8(mIn, read, false); }); }
void EventReader::indexByte(int32_t& value) {
    keep(value, [this](int32_t& read) { readIndexByte(mIn, read, false); });
}
void EventReader::u64(uint64_t& value) { keep(value, [this](uint64_t& read) { readUInt64(mIn, read, false); }); }
void EventReader::vec3(Ogre::Vector3& value) {
    keep(value, [this](Ogre::Vector3& read) { readVector3(mIn, read, false); });
}
void EventReader::quat(Ogre::Quaternion& value) {
    keep(value, [this](Ogre::Quaternion& read) { readQuaternion(mIn, read, false); });
}
void EventReader::colour(Ogre::ColourValue& value) {
    keep(value, [this](Ogre::ColourValue& read) { readColour(mIn, read, false); });
}
void EventReader::text(std::string& value) {
    keep(value, [this](std::string& read) { readString(mIn, read, false); });
}

void EventReader::texts(TextsField& values) {
    // Starting at 0, a count that did not arrive gives an empty list, as does a negative one. A
    // count of 1000 followed by three whole texts adds three, because the loop ends when the
    // stream fails.
    int32_t count = 0;
    i32(count);
    for (int32_t i = 0; i < count && mIn; ++i) {
        std::string value;
        text(value);
        if (mIn)
            values.own().push_back(value);
    }
}

void EventReader::ids(IdsField& values) {
    int32_t count = 0;
    i32(count);
    for (int32_t i = 0; i < count && mIn; ++i) {
        uint64_t value = 0;
        u64(value);
        if (mIn)
            values.own().push_back(value);
    }
}

// The pointer starts at null, so there is a defined value if the read sets nothing. The object is
// the registry's; the caller does not own it.
Character* EventReader::character() {
    Character* character = nullptr;
    readCharacterRef(mIn, character, mGame.getRegistry());
    return character;
}

Person* EventReader::person() {
    Person* person = nullptr;
    readPersonRef(mIn, person, mGame.getRegistry(), false);
    return person;
}

Vehicle* EventReader::vehicle() {
    Vehicle* vehicle = nullptr;
    readVehicleRef(mIn, vehicle, mGame.getRegistry(), false);
    return vehicle;
}

Grenade* EventReader::grenade() {
    Grenade* grenade = nullptr;
    readGrenadeRef(mIn, grenade, mGame.getRegistry(), false);
    return grenade;
}

GovernArea* EventReader::base() {
    GovernArea* base = nullptr;
    readBaseRef(mIn, base, mGame.getRegistry(), false);
    return base;
}

Interaction::Replacements EventReader::pairs() {
    int32_t count = 0;
    i32(count);
    std::map<std::string, std::string> ordered;
    for (int32_t i = 0; i < count && mIn; ++i) {
        std::string key;
        std::string value;
        text(key);
        text(value);
        // Checked after both reads, so a key whose value was cut off is dropped.
        if (mIn)
            ordered[key] = value;
    }
    return Interaction::Replacements(ordered.begin(), ordered.end());
}

void EventReader::pickup(PickupId& item) { item.unserialize(mIn, &mGame, false); }

void EventReader::pickup(LentField<PickupId>& item) {
    // Starts from a new id bound to this game, replacing any preset the field had.
    item.own() = PickupId(&mGame);
    pickup(item.own());
}

void EventReader::priority(float& value) {
    // For version 61 and below no bytes are taken and the preset stands; reading here would
    // swallow the start of whatever follows.
    if (ContentTables::getGameVersion() > 61)
        f32(value);
}
