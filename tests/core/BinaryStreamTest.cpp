/*
 * Fixes the byte layout of the stream writers and the way the readers treat skipped, missing and
 * malformed data. Writers are compared with exact byte strings, and readers are fed either written
 * records or hand-made bytes. Numbers are stored with the low byte first, and strings may carry a
 * four-byte length. Every reader called here takes a skip flag, which consumes the bytes but
 * leaves the output variable alone.
 */
#include "core/BinaryStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Taking int lets the lists hold values such as 0xFF without a narrowing error, and zero bytes are
// kept because nothing treats them as an end of text.
std::string bytes(std::initializer_list<int> values) {
    std::string text;
    for (int value : values)
        text.push_back(static_cast<char>(value));
    return text;
}

std::string encoded(const std::function<void(std::ostream&)>& write) {
    std::ostringstream out;
    write(out);
    return out.str();
}

}  // namespace

TEST(BinaryStream, WritersProduceTheExactBytes) {
    struct Case {
        const char* name;
        std::function<void(std::ostream&)> write;
        std::string expected;
    };
    // Float 1.0 is 0x3F800000, so its bytes are 00 00 80 3F; -2 is 0xFFFFFFFE and starts with FE.
    // Ogre's quaternion constructor takes w first but the stream holds x, y, z, w, so the identity
    // ends in the 1.0. Of 0x1FF only the low eight bits, FF, are written.
    const std::vector<Case> cases = {
        {"float 1.0", [](std::ostream& o) { writeFloat(o, 1.0f); }, bytes({0x00, 0x00, 0x80, 0x3F})},
        {"int32 -2", [](std::ostream& o) { writeInt32(o, -2); }, bytes({0xFE, 0xFF, 0xFF, 0xFF})},
        {"unsigned", [](std::ostream& o) { writeUnsigned(o, 0x01020304u); }, bytes({4, 3, 2, 1})},
        {"uint32", [](std::ostream& o) { writeUInt32(o, 0xA0B0C0D0u); }, bytes({0xD0, 0xC0, 0xB0, 0xA0})},
        {"uint64 low word first", [](std::ostream& o) { writeUInt64(o, 0x0102030405060708ull); },
         bytes({8, 7, 6, 5, 4, 3, 2, 1})},
        {"string with length", [](std::ostream& o) { writeString(o, "abc", true); },
         bytes({3, 0, 0, 0, 'a', 'b', 'c'})},
        {"empty string with length", [](std::ostream& o) { writeString(o, "", true); }, bytes({0, 0, 0, 0})},
        {"string without length", [](std::ostream& o) { writeString(o, "abc", false); }, "abc"},
        {"identity quaternion, w last",
         [](std::ostream& o) { writeQuaternion(o, Ogre::Quaternion(1, 0, 0, 0)); },
         bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F})},
        {"vector3", [](std::ostream& o) { writeVector3(o, Ogre::Vector3(0, 1, 0)); },
         bytes({0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0})},
        {"colour rgba", [](std::ostream& o) { writeColour(o, Ogre::ColourValue(0, 0, 0, 1)); },
         bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F})},
        {"bool", [](std::ostream& o) { writeBool(o, true); writeBool(o, false); }, bytes({1, 0})},
        {"byte keeps the low bits", [](std::ostream& o) { writeUInt8(o, 0x1FF); writeInt8(o, -128); },
         bytes({0xFF, 0x80})},
        {"index byte none", [](std::ostream& o) { writeIndexByte(o, -1); }, bytes({0xFF})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, encoded(c.write)) << c.name;
}

TEST(BinaryStream, AStringOutputKeepsOnlyWhatWasWrittenSinceItsReset) {
    StringOutput out;
    writeString(out, std::string(1000, 'x'), true);
    // Four length bytes plus 1000 characters.
    EXPECT_EQ(out.bytes().size(), 1004u);
    // The failure flag is set by hand to show that reset clears the stream state as well as the
    // bytes.
    out.setstate(std::ios::failbit);
    out.reset();
    EXPECT_TRUE(out.good());
    EXPECT_EQ(out.bytes(), "");
    writeInt32(out, -2);
    writeString(out, "abc", true);
    out << 'z';
    EXPECT_EQ(out.bytes(), bytes({0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 'a', 'b', 'c', 'z'}));
}

TEST(BinaryStream, ByteReadersTellSignedUnsignedAndIndex) {
    struct Case {
        int byte;
        int32_t asUInt8;
        int32_t asInt8;
        int32_t asIndex;
    };
    // The same byte gives three readings: FE is 254 unsigned, -2 signed and 254 as an index. As an
    // index only FF means none and becomes -1, so usable indices run from 0 to 254.
    const Case cases[] = {{0xFF, 255, -1, -1}, {0xFE, 254, -2, 254}, {0x80, 128, -128, 128}, {0x00, 0, 0, 0},
                          {0x7F, 127, 127, 127}};
    for (const Case& c : cases) {
        // Three copies, because each reader consumes one byte.
        std::istringstream in(bytes({c.byte, c.byte, c.byte}));
        int32_t u = 7, s = 7, i = 7;
        readUInt8(in, u, false);
        readInt8(in, s, false);
        readIndexByte(in, i, false);
        EXPECT_EQ(c.asUInt8, u) << c.byte;
        EXPECT_EQ(c.asInt8, s) << c.byte;
        EXPECT_EQ(c.asIndex, i) << c.byte;
    }
}

TEST(BinaryStream, RecordRoundTripsAndSkipsStayAligned) {
    std::ostringstream out;
    writeFloat(out, -3.25f);
    writeInt32(out, -123456);
    writeUInt64(out, 0xFEDCBA9876543210ull);
    writeString(out, "hello", true);
    writeVector2(out, Ogre::Vector2(1.5f, -2));
    writeVector3(out, Ogre::Vector3(1, 2, 3));
    writeFloat4(out, Ogre::Vector4(4, 5, 6, 7));
    writeQuaternion(out, Ogre::Quaternion(0.5f, 0.5f, -0.5f, 0.5f));
    writeColour(out, Ogre::ColourValue(0.1f, 0.2f, 0.3f, 0.4f));
    writeBool(out, true);
    writeIndexByte(out, 254);
    // An end marker: it reads back as 99 only if every read or skip before it consumed exactly the
    // bytes its writer produced.
    writeInt32(out, 99);

    for (bool skip : {false, true}) {
        std::istringstream in(out.str());
        float f = 0;
        int32_t i = 0, index = 0, last = 0;
        uint64_t u64 = 0;
        std::string text = "untouched";
        Ogre::Vector2 v2(9, 9);
        Ogre::Vector3 v3(9, 9, 9);
        Ogre::Vector4 v4(9, 9, 9, 9);
        Ogre::Quaternion q(9, 9, 9, 9);
        Ogre::ColourValue colour(9, 9, 9, 9);
        bool flag = false;
        readFloat(in, f, skip);
        readInt32(in, i, skip);
        readUInt64(in, u64, skip);
        readString(in, text, skip);
        readVector2(in, v2, skip);
        readVector3(in, v3, skip);
        readFloat4(in, v4, skip);
        readQuaternion(in, q, skip);
        readColour(in, colour, skip);
        readBool(in, flag, skip);
        readIndexByte(in, index, skip);
        // Read for real in both passes, since the marker has to be compared even when everything
        // else is skipped.
        readInt32(in, last, false);
        EXPECT_EQ(99, last) << "skip " << skip;
        EXPECT_TRUE(in.good());
        if (skip) {
            // Skipped fields keep the values they were declared with.
            EXPECT_EQ(0.0f, f);
            EXPECT_EQ("untouched", text);
            EXPECT_EQ(Ogre::Vector3(9, 9, 9), v3);
            EXPECT_EQ(Ogre::Quaternion(9, 9, 9, 9), q);
            EXPECT_FALSE(flag);
            EXPECT_EQ(0, index);
        } else {
            EXPECT_EQ(-3.25f, f);
            EXPECT_EQ(-123456, i);
            EXPECT_EQ(0xFEDCBA9876543210ull, u64);
            EXPECT_EQ("hello", text);
            EXPECT_EQ(Ogre::Vector2(1.5f, -2), v2);
            EXPECT_EQ(Ogre::Vector3(1, 2, 3), v3);
            EXPECT_EQ(Ogre::Vector4(4, 5, 6, 7), v4);
            EXPECT_EQ(Ogre::Quaternion(0.5f, 0.5f, -0.5f, 0.5f), q);
            EXPECT_EQ(Ogre::ColourValue(0.1f, 0.2f, 0.3f, 0.4f), colour);
            EXPECT_TRUE(flag);
            EXPECT_EQ(254, index);
        }
    }
}

TEST(BinaryStream, NonPositiveLengthGivesEmptyTextAndConsumesOnlyTheLength) {
    // The last value is the smallest int32_t. It is written as a subtraction because 2147483648
    // does not fit an int, and the literal would give the list mixed types.
    for (int32_t length : {0, -1, -2147483647 - 1}) {
        std::ostringstream out;
        writeInt32(out, length);
        writeInt32(out, 42);
        std::istringstream in(out.str());
        std::string text = "old";
        readString(in, text, false);
        int32_t next = 0;
        readInt32(in, next, false);
        EXPECT_EQ("", text) << length;
        EXPECT_EQ(42, next) << length;
    }
}

TEST(BinaryStream, LengthBeyondTheBytesLeftGivesEmptyTextAndFailedStream) {
    for (bool skip : {false, true}) {
        // The length reads as 0x7FFFFFFF, or 2147483647, while only three bytes follow. The reader
        // must notice the shortage instead of returning those three.
        std::istringstream in(bytes({0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 'c'}));
        std::string text = "old";
        readString(in, text, skip);
        // A skipped read leaves the old text even on failure; a real one empties it.
        EXPECT_EQ(skip ? "old" : "", text);
        EXPECT_TRUE(in.fail());
    }
}

TEST(BinaryStream, MissingBytesReadAsZero) {
    {
        // Two of four bytes arrived: the value is assembled from them.
        std::istringstream in(bytes({0x34, 0x12}));
        // Starting from -1, with all bits set, shows that the two bytes that never arrived become
        // zero and are not left over from the old value.
        int32_t value = -1;
        readInt32(in, value, false);
        EXPECT_EQ(0x1234, value);
        EXPECT_TRUE(in.fail());
    }
    {
        // The variables below start away from zero, so the zeros can only come from the reads.
        std::istringstream in("");
        bool flag = true;
        int32_t byte = 5;
        float f = 1.0f;
        readBool(in, flag, false);
        readUInt8(in, byte, false);
        readFloat(in, f, false);
        EXPECT_FALSE(flag);
        EXPECT_EQ(0, byte);
        EXPECT_EQ(0.0f, f);
    }
}

TEST(BinaryStream, CopyStringMovesTextWithItsLength) {
    std::ostringstream source;
    writeString(source, "squad", true);
    writeInt32(source, 7);
    std::istringstream in(source.str());
    std::ostringstream out;
    // Copies the length and the text and stops there; the 7 behind it must still be readable from
    // the input.
    copyString(in, out);
    EXPECT_EQ(bytes({5, 0, 0, 0, 's', 'q', 'u', 'a', 'd'}), out.str());
    int32_t next = 0;
    readInt32(in, next, false);
    EXPECT_EQ(7, next);
}
