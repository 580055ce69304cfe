#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

class CallSpec;
class CarryItemSpec;
class Character;
class GovernArea;
class Grenade;
class GrenadeSpec;
class ObjectRegistry;
class Person;
class StaticObject;
class Vehicle;
class VehicleSpec;
class WeaponSpec;

// A game object travels as its int32 id, -1 for none. A character travels
// as its person's id; grenades and vehicles as their sync ids.
void writeCharacterRef(std::ostream& out, const Character* character);
void writePersonRef(std::ostream& out, const Person* person);
void writeVehicleRef(std::ostream& out, const Vehicle* vehicle);
void writeGrenadeRef(std::ostream& out, const Grenade* grenade);
void writeBaseRef(std::ostream& out, const GovernArea* base);

// Each reader consumes four bytes (a reference cut off by the stream's end
// counts as -1). With skip set it touches neither output; otherwise it
// stores the raw id when asked, and the first object of the game's list with
// that id, null for a negative id or one that names nothing.
void readCharacterRef(std::istream& in, Character*& character,
                      const ObjectRegistry& registry, bool skip, int32_t* id = nullptr);
void readCharacterRef(std::istream& in, Character*& character, const ObjectRegistry& registry);
void readPersonRef(std::istream& in, Person*& person, const ObjectRegistry& registry, bool skip, int32_t* id = nullptr);
void readVehicleRef(std::istream& in, Vehicle*& vehicle,
                    const ObjectRegistry& registry, bool skip, int32_t* id = nullptr);
void readGrenadeRef(std::istream& in, Grenade*& grenade,
                    const ObjectRegistry& registry, bool skip, int32_t* id = nullptr);
void readBaseRef(std::istream& in, GovernArea*& base, const ObjectRegistry& registry, bool skip, int32_t* id = nullptr);
void readStaticObjectRef(std::istream& in, StaticObject*& object,
                         const ObjectRegistry& registry, bool skip, int32_t* id = nullptr);

// A specification index list: a uint32 count, then that many int32
// positions in the game's list of the kind. The target is emptied first;
// negative positions are dropped. A position beyond the game's list, or a
// count larger than the bytes left can hold, makes the list malformed: the
// read stops there and returns false.
bool readWeaponSpecList(std::istream& in, std::vector<WeaponSpec*>& list, const std::vector<WeaponSpec*>& specs);
bool readGrenadeSpecList(std::istream& in, std::vector<GrenadeSpec*>& list, const std::vector<GrenadeSpec*>& specs);
bool readCarryItemSpecList(std::istream& in, std::vector<CarryItemSpec*>& list,
                           const std::vector<CarryItemSpec*>& specs);
bool readCallSpecList(std::istream& in, std::vector<CallSpec*>& list, const std::vector<CallSpec*>& specs);
bool readVehicleSpecList(std::istream& in, std::vector<VehicleSpec*>& list, const std::vector<VehicleSpec*>& specs);
