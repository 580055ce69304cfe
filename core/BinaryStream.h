#pragma once

#include <OgreColourValue.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

// The flat binary encoding of network payloads, recorded streams and binary
// records: raw little-endian values, no header, tag or padding. A record is
// its values in the order its writer wrote them.
//
// Every reader takes a skip flag: with it set the reader consumes exactly the
// same bytes but leaves its output untouched, so a receiver can step over a
// record it must not apply and stay aligned. Readers never test the stream;
// bytes missing at its end read as zero and the stream keeps its failure state
// for the caller to test after a record.

// An output stream that writes into a string it keeps: reset() empties the
// string and keeps its room, so that a payload built every step allocates
// nothing once the string has grown to its size.
class StringOutput : public std::ostream {
public:
    StringOutput();
    StringOutput(const StringOutput&) = delete;
    StringOutput& operator=(const StringOutput&) = delete;

    void reset();
    const std::string& bytes() const { return mBuffer.text; }

private:
    struct Buffer : std::streambuf {
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;
        std::string text;
    };
    Buffer mBuffer;
};

void writeFloat(std::ostream& out, float value);
void writeInt32(std::ostream& out, int32_t value);
void writeUnsigned(std::ostream& out, uint32_t value);
void writeUInt32(std::ostream& out, uint32_t value);
void writeUInt64(std::ostream& out, uint64_t value);
// Without the prefix the bytes alone are written: only for appending an
// already encoded stream verbatim, never to be read back as a string.
void writeString(std::ostream& out, const std::string& text, bool withLength);
void writeVector2(std::ostream& out, const Ogre::Vector2& value);
void writeVector3(std::ostream& out, const Ogre::Vector3& value);
void writeFloat4(std::ostream& out, const Ogre::Vector4& value);
// x, y, z, w: the w component goes last on the wire.
void writeQuaternion(std::ostream& out, const Ogre::Quaternion& value);
void writeColour(std::ostream& out, const Ogre::ColourValue& value);
void writeBool(std::ostream& out, bool value);
// The byte writers keep the low 8 bits of the value.
void writeUInt8(std::ostream& out, int32_t value);
void writeInt8(std::ostream& out, int32_t value);
// -1 (none) is written as 0xFF.
void writeIndexByte(std::ostream& out, int32_t value);
// How many indexes an index byte names: 0 to 254, 0xFF being none.
constexpr int32_t INDEX_BYTE_COUNT = 255;

void readFloat(std::istream& in, float& value, bool skip);
// readFloat for an amount that is kept and added up (experience, points,
// statistics): a value that is not finite is refused with a warning naming
// what it was, and value keeps what it held.
void readFiniteFloat(std::istream& in, float& value, bool skip, const char* what);
void readInt32(std::istream& in, int32_t& value, bool skip);
void readUnsigned(std::istream& in, uint32_t& value, bool skip);
void readUInt32(std::istream& in, uint32_t& value, bool skip);
void readUInt64(std::istream& in, uint64_t& value, bool skip);
// The length is always consumed; a length of 0 or less gives the empty text.
// A length beyond the bytes left gives the empty text and a failed stream.
void readString(std::istream& in, std::string& text, bool skip);
void readVector2(std::istream& in, Ogre::Vector2& value, bool skip);
void readVector3(std::istream& in, Ogre::Vector3& value, bool skip);
void readFloat4(std::istream& in, Ogre::Vector4& value, bool skip);
void readQuaternion(std::istream& in, Ogre::Quaternion& value, bool skip);
void readColour(std::istream& in, Ogre::ColourValue& value, bool skip);
// Any byte other than 0 reads as true.
void readBool(std::istream& in, bool& value, bool skip);
// 0..255.
void readUInt8(std::istream& in, int32_t& value, bool skip);
// -128..127, sign-extended.
void readInt8(std::istream& in, int32_t& value, bool skip);
// 0xFF reads as -1, any other byte as 0..254.
void readIndexByte(std::istream& in, int32_t& value, bool skip);

// Moves one string with its length from one stream to the other.
void copyString(std::istream& in, std::ostream& out);

// The bytes a reader can still take without waiting: for the in-memory
// streams that carry payloads and records, everything left. Readers compare
// a count with it before they allocate for that many values.
std::streamsize bytesLeft(std::istream& in);
