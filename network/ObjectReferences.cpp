/*
 * Turns object pointers into int32 ids on a binary stream and back. The reference readers share
 * readRef, which takes the id and hands it to the registry search its caller passes in. The
 * specification lists share readSpecList, which looks positions up in the list the caller
 * supplies. No object is created or deleted here: the pointers given out are borrowed.
 */
#include "network/ObjectReferences.h"

#include "core/BinaryStream.h"
#include "factions/GovernArea.h"
#include "items/Grenade.h"
#include "items/Vehicle.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"

namespace {

const int32_t NO_OBJECT = -1;

// The id, or -1 when the stream ended before all four bytes arrived.
int32_t readId(std::istream& in) {
    int32_t id = NO_OBJECT;
    readInt32(in, id, false);
    // The stream's state decides, so whatever a cut-off read left in id is dropped.
    return in ? id : NO_OBJECT;
}

template <typename Object, typename Lookup>
void readRef(std::istream& in, Object*& object, bool skip, int32_t* idOut, Lookup lookup) {
    // Read before skip is looked at: a skipped reference must still move the stream on, or the
    // next field would start in the wrong place.
    int32_t id = readId(in);
    if (skip)
        return;
    // Stored whatever the search finds, so a caller can tell -1 from an id that names nothing.
    if (idOut)
        *idOut = id;
    object = id < 0 ? nullptr : lookup(id);
}

// With three specs, a count of 4 and the positions 2, -1, 0, 5 give specs[2] and specs[0]; then 5
// fails the range test and the result is false, with those two left in the list.
template <typename Spec>
bool readSpecList(std::istream& in, std::vector<Spec*>& list, const std::vector<Spec*>& specs) {
    list.clear();
    uint32_t count = 0;
    readUnsigned(in, count, false);
    // A count read as a negative int32 reads nothing.
    int32_t signedCount = int32_t(count);
    for (int32_t i = 0; i < signedCount; ++i) {
        // Asked before each position, so a huge count with few bytes behind it ends with the
        // stream instead of running its full length.
        if (in.peek() == std::char_traits<char>::eof())
            return false;
        int32_t index = -1;
        readInt32(in, index, false);
        // Tested while still signed: as a size_t, -1 would be huge and end the read instead of
        // being dropped.
        if (index < 0)
            continue;
        if (size_t(index) >= specs.size())
            return false;
        list.push_back(specs[size_t(index)]);
    }
    return true;
}

}  // namespace

void writeCharacterRef(std::ostream& out, const Character* character) {
    writeInt32(out, character ? character->getPersonId() : NO_OBJECT);
}

void writePersonRef(std::ostream& out, const Person* person) { writeInt32(out, person ? person->getId() : NO_OBJECT); }

void writeVehicleRef(std::ostream& out, const Vehicle* vehicle) {
    writeInt32(out, vehicle ? vehicle->getId() : NO_OBJECT);
}

void writeGrenadeRef(std::ostream& out, const Grenade* grenade) {
    writeInt32(out, grenade ? grenade->getId() : NO_OBJECT);
}

void writeBaseRef(std::ostream& out, const GovernArea* base) { writeInt32(out, base ? base->getId() : NO_OBJECT); }

void readCharacterRef(std::istream& in, Character*& character, const ObjectRegistry& registry, bool skip, int32_t* id) {
    readRef(in, character, skip, id,
            [&registry](int32_t value) { return registry.findCharacterByPersonId(value); });
}

void readCharacterRef(std::istream& in, Character*& character, const ObjectRegistry& registry) {
    readCharacterRef(in, character, registry, false, nullptr);
}

void readPersonRef(std::istream& in, Person*& person, const ObjectRegistry& registry, bool skip, int32_t* id) {
    readRef(in, person, skip, id, [&registry](int32_t value) { return registry.findPerson(value); });
}

void readVehicleRef(std::istream& in, Vehicle*& vehicle, const ObjectRegistry& registry, bool skip, int32_t* id) {
    readRef(in, vehicle, skip, id, [&registry](int32_t value) { return registry.findVehicle(value); });
}

void readGrenadeRef(std::istream& in, Grenade*& grenade, const ObjectRegistry& registry, bool skip, int32_t* id) {
    readRef(in, grenade, skip, id, [&registry](int32_t value) { return registry.findGrenadeBySyncUid(value); });
}

void readBaseRef(std::istream& in, GovernArea*& base, const ObjectRegistry& registry, bool skip, int32_t* id) {
    readRef(in, base, skip, id, [&registry](int32_t value) { return registry.findGovernArea(value); });
}

void readStaticObjectRef(std::istream& in, StaticObject*& object,
                         const ObjectRegistry& registry, bool skip, int32_t* id) {
    readRef(in, object, skip, id, [&registry](int32_t value) { return registry.findStaticObject(value); });
}

// A false result does not bring back the old entries, which readSpecList has already cleared; the
// same holds for the other kinds below.
bool readWeaponSpecList(std::istream& in, std::vector<WeaponSpec*>& list, const std::vector<WeaponSpec*>& specs) {
    return readSpecList(in, list, specs);
}

bool readGrenadeSpecList(std::istream& in, std::vector<GrenadeSpec*>& list, const std::vector<GrenadeSpec*>& specs) {
    return readSpecList(in, list, specs);
}

bool readCarryItemSpecList(std::istream& in, std::vector<CarryItemSpec*>& list,
                           const std::vector<CarryItemSpec*>& specs) {
    return readSpecList(in, list, specs);
}

bool readCallSpecList(std::istream& in, std::vector<CallSpec*>& list, const std::vector<CallSpec*>& specs) {
    return readSpecList(in, list, specs);
}

bool readVehicleSpecList(std::istream& in, std::vector<VehicleSpec*>& list, const std::vector<VehicleSpec*>& specs) {
    return readSpecList(in, list, specs);
}
