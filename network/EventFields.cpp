/*
 * Writes the fields of an event to the stream as bare values, in the order in which the event's
 * field list calls the writer. No names or types go along, so that order is the layout, and the
 * reader has to make the same calls. Lists and pairs begin with a 32-bit count, which tells the
 * reader where they end.
 */
#include "network/EventFields.h"

#include "core/BinaryStream.h"
#include "items/PickupId.h"
#include "network/ObjectReferences.h"

#include <algorithm>
#include <vector>

void EventWriter::code(Interaction::Code code) { writeUInt8(mOut, int32_t(code)); }
void EventWriter::i32(int32_t value) { writeInt32(mOut, value); }
void EventWriter::f32(float value) { writeFloat(mOut, value); }
void EventWriter::flag(bool value) { writeBool(mOut, value); }
void EventWriter::byte(int32_t value) { writeInt8(mOut, value); }
void EventWriter::indexByte(int32_t value) { writeIndexByte(mOut, value); }
void EventWriter::vec3(const Ogre::Vector3& value) { writeVector3(mOut, value); }
void EventWriter::quat(const Ogre::Quaternion& value) { writeQuaternion(mOut, value); }
void EventWriter::colour(const Ogre::ColourValue& value) { writeColour(mOut, value); }
void EventWriter::text(const TextField& value) { writeString(mOut, value.get(), true); }
// An empty list still writes its count of 0; without it the reader would take the next field for a
// count.
void EventWriter::texts(const TextsField& values) {
    writeInt32(mOut, int32_t(values.get().size()));
    for (const std::string& value : values.get())
        writeString(mOut, value, true);
}

void EventWriter::ids(const IdsField& values) {
    writeInt32(mOut, int32_t(values.get().size()));
    for (uint64_t value : values.get())
        writeUInt64(mOut, value);
}

void EventWriter::character(const Character* character) { writeCharacterRef(mOut, character); }
void EventWriter::person(const Person* person) { writePersonRef(mOut, person); }
void EventWriter::vehicle(const Vehicle* vehicle) { writeVehicleRef(mOut, vehicle); }
void EventWriter::grenade(const Grenade* grenade) { writeGrenadeRef(mOut, grenade); }
void EventWriter::base(const GovernArea* base) { writeBaseRef(mOut, base); }
void EventWriter::pickup(const LentField<PickupId>& item) { item.get().serialize(mOut); }

void EventWriter::pairs(const PairsField& field) {
    const Interaction::Replacements& replacements = field.get();
    // Pointers spare copying the strings; they stay valid because the replacements are not changed
    // while they are written.
    std::vector<const std::pair<std::string, std::string>*> sorted;
    sorted.reserve(replacements.size());
    for (const auto& pair : replacements)
        sorted.push_back(&pair);
    // Sorting makes the bytes independent of the order in which the container iterates. Equal
    // keys, should it hold such, keep their order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return a->first < b->first; });
    writeInt32(mOut, int32_t(sorted.size()));
    for (const auto* pair : sorted) {
        writeString(mOut, pair->first, true);
        writeString(mOut, pair->second, true);
    }
}
