#pragma once

#include "network/Interaction.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

// The forms a replicated event's fields take on the wire. Each event lists
// its fields once, as calls on a visitor (see network/InteractionEvents.h);
// EventWriter writes them and the replay's EventReader reads them, so the
// two sides cannot drift apart.

// A field too costly to copy for every recorded event: the recorder lends
// the caller's value, the replay reads into a value of its own.
template <typename T>
class LentField {
public:
    LentField() = default;
    // The recorder's: the caller's value, which outlives the recording.
    LentField(const T& lent) : mLent(&lent) {}  // NOLINT(google-explicit-constructor)
    // The replay's own value, starting at the preset.
    static LentField preset(T value) {
        LentField field;
        field.mOwn = std::move(value);
        return field;
    }
    const T& get() const { return mLent ? *mLent : mOwn; }
    T& own() {
        mLent = nullptr;
        return mOwn;
    }

private:
    const T* mLent = nullptr;
    T mOwn{};
};

using TextField = LentField<std::string>;
using PairsField = LentField<Interaction::Replacements>;
using TextsField = LentField<std::vector<std::string>>;
using IdsField = LentField<std::vector<uint64_t>>;

class EventWriter {
public:
    explicit EventWriter(std::ostream& out) : mOut(out) {}

    void code(Interaction::Code code);
    void i32(int32_t value);
    void f32(float value);
    void flag(bool value);
    // A signed byte: -1 goes out as 0xFF.
    void byte(int32_t value);
    void indexByte(int32_t value);
    void vec3(const Ogre::Vector3& value);
    void quat(const Ogre::Quaternion& value);
    void colour(const Ogre::ColourValue& value);
    void text(const TextField& value);
    // A count, then each text or id.
    void texts(const TextsField& values);
    void ids(const IdsField& values);
    void character(const Character* character);
    void person(const Person* person);
    void vehicle(const Vehicle* vehicle);
    void grenade(const Grenade* grenade);
    void base(const GovernArea* base);
    // The pairs go out in ascending key order, as the receiving side's map
    // holds them.
    void pairs(const PairsField& pairs);
    void pickup(const LentField<PickupId>& item);
    // The server always sends the message priority; only a reader of an
    // older game version goes without it.
    void priority(float value) { f32(value); }

    std::ostream& stream() { return mOut; }

private:
    std::ostream& mOut;
};

// Writes the event's code and fields.
template <typename Event>
void writeEvent(std::ostream& out, const Event& event) {
    EventWriter write(out);
    write.code(Event::CODE);
    Event::fields(event, write);
}

template <typename Event>
void Interaction::record(std::ostream& stream, bool replaying, const Event& event) {
    if (std::ostream* out = recordInto(stream, replaying))
        writeEvent(*out, event);
}
