/*
 * Writes and reads the basic values of a binary format whose numbers go lowest byte first,
 * whatever the machine's own order. Numbers pass through putU32 and getU32 or the single byte
 * pair, and compound values are sequences of these. No type marks are written, so a reader must
 * call the functions in the writer's order. With skip set, a read function consumes the same bytes
 * but leaves the caller's value alone, which keeps later reads in step. Short input shows in the
 * stream's state, not in a return value.
 */
#include "core/BinaryStream.h"

#include "core/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Bytes that did not arrive stay zero.
template <size_t N>
void readRaw(std::istream& in, unsigned char (&bytes)[N]) {
    std::memset(bytes, 0, N);
    // Short input sets the stream's failbit, after which later reads take nothing and give zeros.
    in.read(reinterpret_cast<char*>(bytes), N);
}

void putU32(std::ostream& out, uint32_t value) {
    // 0x01020304 goes out as 04 03 02 01.
    const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                           static_cast<char>((value >> 16) & 0xFF),
                           static_cast<char>((value >> 24) & 0xFF)};
    out.write(bytes, 4);
}

uint32_t getU32(std::istream& in) {
    unsigned char bytes[4];
    readRaw(in, bytes);
    // Widened before shifting: a byte promoted to int and shifted by 24 could reach the sign bit.
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void putByte(std::ostream& out, int32_t value) {
    // Keeps the low eight bits: -1 becomes 0xFF and 300 becomes 44.
    out.put(static_cast<char>(static_cast<uint32_t>(value) & 0xFF));
}

uint8_t getByte(std::istream& in) {
    unsigned char bytes[1];
    readRaw(in, bytes);
    return bytes[0];
}

float getFloat(std::istream& in) {
    uint32_t bits = getU32(in);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Strings are read in pieces of at most this size, so a length that claims
// more than the stream holds never reserves more than one piece beyond the
// bytes that really arrived.
const size_t STRING_PIECE = 64 * 1024;

}  // namespace

// The base is built before mBuffer, so it starts without a buffer; attaching one with rdbuf also
// clears the error state that the null buffer set.
StringOutput::StringOutput() : std::ostream(nullptr) { rdbuf(&mBuffer); }

void StringOutput::reset() {
    mBuffer.text.clear();
    // The stream's own clear, which resets the error flags, not the text.
    clear();
}

StringOutput::Buffer::int_type StringOutput::Buffer::overflow(int_type c) {
    if (!traits_type::eq_int_type(c, traits_type::eof()))
        text.push_back(traits_type::to_char_type(c));
    // Returning eof would signal failure, so an eof argument is answered with another value.
    return traits_type::not_eof(c);
}

std::streamsize StringOutput::Buffer::xsputn(const char* s, std::streamsize n) {
    text.append(s, size_t(n));
    return n;
}

void writeFloat(std::ostream& out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    putU32(out, bits);
}

void writeInt32(std::ostream& out, int32_t value) { putU32(out, static_cast<uint32_t>(value)); }
void writeUnsigned(std::ostream& out, uint32_t value) { putU32(out, value); }
void writeUInt32(std::ostream& out, uint32_t value) { putU32(out, value); }

void writeUInt64(std::ostream& out, uint64_t value) {
    putU32(out, static_cast<uint32_t>(value & 0xFFFFFFFFu));
    putU32(out, static_cast<uint32_t>(value >> 32));
}

void writeString(std::ostream& out, const std::string& text, bool withLength) {
    // Without the length the text is bare bytes that readString cannot read back; with it, an
    // empty text is four zero bytes.
    if (withLength)
        writeInt32(out, static_cast<int32_t>(text.size()));
    if (!text.empty())
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void writeVector2(std::ostream& out, const Ogre::Vector2& value) {
    writeFloat(out, value.x);
    writeFloat(out, value.y);
}

void writeVector3(std::ostream& out, const Ogre::Vector3& value) {
    writeFloat(out, value.x);
    writeFloat(out, value.y);
    writeFloat(out, value.z);
}

void writeFloat4(std::ostream& out, const Ogre::Vector4& value) {
    writeFloat(out, value.x);
    writeFloat(out, value.y);
    writeFloat(out, value.z);
    writeFloat(out, value.w);
}

// The order is x, y, z, w, although Ogre's constructor takes w first.
void writeQuaternion(std::ostream& out, const Ogre::Quaternion& value) {
    writeFloat(out, value.x);
    writeFloat(out, value.y);
    writeFloat(out, value.z);
    writeFloat(out, value.w);
}

void writeColour(std::ostream& out, const Ogre::ColourValue& value) {
    writeFloat(out, value.r);
    writeFloat(out, value.g);
    writeFloat(out, value.b);
    writeFloat(out, value.a);
}

void writeBool(std::ostream& out, bool value) { putByte(out, value ? 1 : 0); }
void writeUInt8(std::ostream& out, int32_t value) { putByte(out, value); }
void writeInt8(std::ostream& out, int32_t value) { putByte(out, value); }
void writeIndexByte(std::ostream& out, int32_t value) { putByte(out, value); }

void readFloat(std::istream& in, float& value, bool skip) {
    float read = getFloat(in);
    if (!skip)
        value = read;
}

void readFiniteFloat(std::istream& in, float& value, bool skip, const char* what) {
    // Read before the checks, so a rejected number still moves the stream on while value keeps
    // what it had.
    const float read = getFloat(in);
    if (skip)
        return;
    if (!std::isfinite(read)) {
        log(std::string("WARNING, ") + what + " not a finite number");
        return;
    }
    value = read;
}

void readInt32(std::istream& in, int32_t& value, bool skip) {
    uint32_t read = getU32(in);
    if (!skip)
        value = static_cast<int32_t>(read);
}

void readUnsigned(std::istream& in, uint32_t& value, bool skip) {
    uint32_t read = getU32(in);
    if (!skip)
        value = read;
}

void readUInt32(std::istream& in, uint32_t& value, bool skip) { readUnsigned(in, value, skip); }

void readUInt64(std::istream& in, uint64_t& value, bool skip) {
    uint64_t low = getU32(in);
    uint64_t high = getU32(in);
    if (!skip)
        value = low | (high << 32);
}

void readString(std::istream& in, std::string& text, bool skip) {
    int32_t length = 0;
    readInt32(in, length, false);
    // Zero and negative lengths both mean an empty text, and no more bytes are consumed.
    if (length <= 0) {
        if (!skip)
            text.clear();
        return;
    }
    size_t wanted = static_cast<size_t>(length);
    if (skip) {
        in.ignore(static_cast<std::streamsize>(wanted));
        // Reaching the end in ignore sets only eofbit; failbit is added so that a short text fails
        // here as it does when it is kept.
        if (static_cast<size_t>(in.gcount()) < wanted)
            in.setstate(std::ios::failbit);
        return;
    }
    std::string read;
    while (read.size() < wanted && in) {
        // A length of 150000 is read as 65536, 65536 and 18928 bytes.
        size_t piece = std::min(wanted - read.size(), STRING_PIECE);
        size_t start = read.size();
        read.resize(start + piece);
        in.read(&read[start], static_cast<std::streamsize>(piece));
        read.resize(start + static_cast<size_t>(in.gcount()));
    }
    if (read.size() < wanted) {
        in.setstate(std::ios::failbit);
        // A text cut short is dropped as a whole rather than given in part.
        text.clear();
        return;
    }
    text.swap(read);
}

void readVector2(std::istream& in, Ogre::Vector2& value, bool skip) {
    Ogre::Vector2 read;
    read.x = getFloat(in);
    read.y = getFloat(in);
    if (!skip)
        value = read;
}

void readVector3(std::istream& in, Ogre::Vector3& value, bool skip) {
    Ogre::Vector3 read;
    read.x = getFloat(in);
    read.y = getFloat(in);
    read.z = getFloat(in);
    if (!skip)
        value = read;
}

void readFloat4(std::istream& in, Ogre::Vector4& value, bool skip) {
    Ogre::Vector4 read;
    read.x = getFloat(in);
    read.y = getFloat(in);
    read.z = getFloat(in);
    read.w = getFloat(in);
    if (!skip)
        value = read;
}

void readQuaternion(std::istream& in, Ogre::Quaternion& value, bool skip) {
    Ogre::Quaternion read;
    read.x = getFloat(in);
    read.y = getFloat(in);
    read.z = getFloat(in);
    read.w = getFloat(in);
    if (!skip)
        value = read;
}

void readColour(std::istream& in, Ogre::ColourValue& value, bool skip) {
    Ogre::ColourValue read;
    read.r = getFloat(in);
    read.g = getFloat(in);
    read.b = getFloat(in);
    read.a = getFloat(in);
    if (!skip)
        value = read;
}

void readBool(std::istream& in, bool& value, bool skip) {
    uint8_t read = getByte(in);
    if (!skip)
        value = read != 0;
}

void readUInt8(std::istream& in, int32_t& value, bool skip) {
    uint8_t read = getByte(in);
    if (!skip)
        value = read;
}

void readInt8(std::istream& in, int32_t& value, bool skip) {
    uint8_t read = getByte(in);
    // The sign is restored: 0xFF gives -1 here and 255 in readUInt8.
    if (!skip)
        value = static_cast<int8_t>(read);
}

void readIndexByte(std::istream& in, int32_t& value, bool skip) {
    uint8_t read = getByte(in);
    // 0xFF stands for -1, so only the indices 0 to 254 survive a trip through writeIndexByte; 255
    // comes back as -1.
    if (!skip)
        value = read == 0xFF ? -1 : read;
}

// The text is read and written afresh; when the source ends early, out gets an empty text with its
// length, so its own layout stays whole.
void copyString(std::istream& in, std::ostream& out) {
    std::string text;
    readString(in, text, false);
    writeString(out, text, true);
}

std::streamsize bytesLeft(std::istream& in) {
    if (!in || !in.rdbuf())
        return 0;
    // in_avail counts what can be had without blocking and may be negative at the end; for a file
    // it can be less than the whole rest.
    std::streamsize available = in.rdbuf()->in_avail();
    return available < 0 ? 0 : available;
}
