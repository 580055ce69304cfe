#pragma once

#include "network/EventFields.h"

#include <OgreColourValue.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>
#include <string>

class GameServices;

// Reads the fields of events a server wrote. Every field starts at its
// preset and takes a read value only when the value arrived whole, so an
// event cut off by the stream's end is applied with the presets of what is
// missing. Counts are never used to reserve: lists grow only by what was
// read.
class EventReader {
public:
    EventReader(std::istream& in, GameServices& game) : mIn(in), mGame(game) {}

    void i32(int32_t& value);
    void f32(float& value);
    void flag(bool& value);
    // A signed byte: 0xFF is -1.
    void byte(int32_t& value);
    void indexByte(int32_t& value);
    void u64(uint64_t& value);
    void vec3(Ogre::Vector3& value);
    void quat(Ogre::Quaternion& value);
    void colour(Ogre::ColourValue& value);
    void text(std::string& value);
    void text(TextField& value) { text(value.own()); }
    // A list grows by each value that arrived whole.
    void texts(TextsField& values);
    void ids(IdsField& values);
    Character* character();
    Person* person();
    Vehicle* vehicle();
    Grenade* grenade();
    GovernArea* base();
    void character(Character*& value) { value = character(); }
    void person(Person*& value) { value = person(); }
    void vehicle(Vehicle*& value) { value = vehicle(); }
    void grenade(Grenade*& value) { value = grenade(); }
    void base(GovernArea*& value) { value = base(); }
    // The pairs in ascending key order; a repeated key's later value wins.
    Interaction::Replacements pairs();
    void pairs(PairsField& value) { value.own() = pairs(); }
    void pickup(PickupId& item);
    void pickup(LentField<PickupId>& item);
    // Games before version 62 send no message priority.
    void priority(float& value);

    std::istream& stream() { return mIn; }
    GameServices& game() { return mGame; }

private:
    template <typename Value, typename Read>
    void keep(Value& value, Read read);

    std::istream& mIn;
    GameServices& mGame;
};

// Reads an event's fields as the replay does.
template <typename Event>
void readEvent(EventReader& read, Event& event) {
    Event::fields(event, read);
}
