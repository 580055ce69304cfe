#pragma once

#include "core/BinaryStream.h"

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <cstdint>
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
