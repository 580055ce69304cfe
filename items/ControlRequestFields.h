#pragma once

#include "core/BinaryStream.h"

#include <OgreVector.h>

#include <cmath>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

class GameServices;

// The forms a control request's fields take in the request stream. Each
// request shape lists its fields once, as calls on a visitor; the
// controllers' setters write them with ControlRequestWriter and their
// decoders read them back with ControlRequestReader, so the two sides cannot
// drift apart.

class ControlRequestWriter {
public:
    // Starts the request with its id byte.
    ControlRequestWriter(std::ostream& out, int32_t id) : mOut(out) { writeUInt8(out, id); }

    void flag(bool value) { writeBool(mOut, value); }
    // A signed byte: -1 goes out as 0xFF.
    void byte(int32_t value) { writeInt8(mOut, value); }
    void i32(int32_t value) { writeInt32(mOut, value); }
    void u32(uint32_t value) { writeUInt32(mOut, value); }
    void f32(float value) { writeFloat(mOut, value); }
    void vec3(const Ogre::Vector3& value) { writeVector3(mOut, value); }
    void text(const std::string& value) { writeString(mOut, value, true); }
    template <typename Pickup>
    void pickup(const Pickup& id) {
        id.serialize(mOut);
    }

private:
    std::ostream& mOut;
};

// Reads a request that may come from a peer. A field cut short fails the
// stream and a number that is not finite is remembered: the request may be
// applied only when accepted() says so.
class ControlRequestReader {
public:
    // The game resolves the items a pickup id names.
    ControlRequestReader(std::istream& in, GameServices* game) : mIn(in), mGame(game) {}

    void flag(bool& value) { readBool(mIn, value, false); }
    void byte(int32_t& value) { readInt8(mIn, value, false); }
    void i32(int32_t& value) { readInt32(mIn, value, false); }
    void u32(uint32_t& value) { readUInt32(mIn, value, false); }
    void f32(float& value) {
        readFloat(mIn, value, false);
        mFinite = mFinite && std::isfinite(value);
    }
    void vec3(Ogre::Vector3& value) {
        readVector3(mIn, value, false);
        mFinite = mFinite && std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z);
    }
    void text(std::string& value) { readString(mIn, value, false); }
    template <typename Pickup>
    void pickup(Pickup& id) {
        id.unserialize(mIn, mGame, false);
    }

    // Every field was there and every number finite.
    bool accepted() const { return !mIn.fail() && mFinite; }

private:
    std::istream& mIn;
    GameServices* mGame;
    bool mFinite = true;
};
