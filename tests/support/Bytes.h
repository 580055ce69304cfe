#pragma once

#include "core/BinaryStream.h"

#include <OgreColourValue.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>

namespace TestSupport {

// A byte string written as its byte values.
inline std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int value : values)
        out.push_back(char(value));
    return out;
}

// Little-endian field writers for building payloads and expected forms in
// tests, written from the encoding alone rather than through the stream
// writers under test.
inline void appendByte(std::string& out, int32_t value) {
    out.push_back(char(value & 0xFF));
}
inline void appendInt32(std::string& out, int32_t value) {
    uint32_t bits = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(char((bits >> (8 * i)) & 0xFF));
}
inline void appendUInt64(std::string& out, uint64_t value) {
    appendInt32(out, int32_t(uint32_t(value & 0xFFFFFFFFu)));
    appendInt32(out, int32_t(uint32_t(value >> 32)));
}
inline void appendFloat(std::string& out, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    appendInt32(out, int32_t(bits));
}
inline void appendVector3(std::string& out, const Ogre::Vector3& value) {
    appendFloat(out, value.x);
    appendFloat(out, value.y);
    appendFloat(out, value.z);
}
// x, y, z, then w.
inline void appendQuaternion(std::string& out, const Ogre::Quaternion& value) {
    appendFloat(out, value.x);
    appendFloat(out, value.y);
    appendFloat(out, value.z);
    appendFloat(out, value.w);
}
// An int32 length, then the bytes.
inline void appendString(std::string& out, const std::string& text) {
    appendInt32(out, int32_t(text.size()));
    out += text;
}

// Reads recorded bytes back field by field, in the binary stream encoding.
struct ByteReader {
    explicit ByteReader(const std::string& bytes) : in(bytes) {}
    int32_t byte() {
        int32_t value = -1;
        readUInt8(in, value, false);
        return value;
    }
    int32_t int8() {
        int32_t value = 0;
        readInt8(in, value, false);
        return value;
    }
    int32_t int32() {
        int32_t value = 0;
        readInt32(in, value, false);
        return value;
    }
    bool flag() {
        bool value = false;
        readBool(in, value, false);
        return value;
    }
    float real() {
        float value = 0.0f;
        readFloat(in, value, false);
        return value;
    }
    std::string text() {
        std::string value;
        readString(in, value, false);
        return value;
    }
    Ogre::Vector3 vector3() {
        Ogre::Vector3 value = Ogre::Vector3::ZERO;
        readVector3(in, value, false);
        return value;
    }
    Ogre::ColourValue colour() {
        Ogre::ColourValue value;
        readColour(in, value, false);
        return value;
    }
    bool atEnd() { return in.peek() == std::char_traits<char>::eof(); }

    std::istringstream in;
};

}  // namespace TestSupport
