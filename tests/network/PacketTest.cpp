/*
 * Pins down the byte format of network payloads and of the object references inside them. An
 * envelope is a four-byte little-endian payload length followed by a zlib stream; the tests build
 * envelopes with compressPayload or NetProbe, then read them back whole through decode or in part
 * through peekPayload. Refusals matter as much as round trips: lengths, limits, byte bounds and
 * block counts are tried on both sides of their edges. The reference tests feed hand-made streams
 * to the readers and check what is consumed and what is left alone. Table-driven cases stream
 * their name or index into the assertion, so a failure says which row broke.
 */
#include "core/BinaryStream.h"
#include "game/Game.h"
#include "network/ObjectReferences.h"
#include "network/Packet.h"
#include "tests/support/Bytes.h"
#include "tests/support/NetProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

using Network::compressPayload;
using Network::uncompressPayload;

namespace {

using TestSupport::bytes;

// Lets the tests pass an envelope as a string. The limit is the largest payload length the caller
// accepts, and the result tells whether payload was filled.
bool decode(const std::string& envelope, uint32_t limit, std::string& payload) {
    return uncompressPayload(reinterpret_cast<const unsigned char*>(envelope.data()), envelope.size(), limit, payload);
}

}  // namespace

// Follows one four-byte message through the whole path. Its length 4 becomes the prefix 4, 0, 0,
// 0, the complete envelope must equal the probe's own encoding byte for byte, and decoding must
// return 5, 0, 0, 0, which is MESSAGE_WELCOME as a little-endian int32.
TEST(PacketFraming, EnvelopeIsTheLengthAndALevelFiveZlibStream) {
    Network::Packet packet;
    writeInt32(packet.stream, Network::MESSAGE_WELCOME);
    const std::string payload = packet.stream.str();
    const std::string envelope = compressPayload(payload.data(), payload.size());

    EXPECT_EQ(envelope.substr(0, 4), bytes({4, 0, 0, 0}));
    EXPECT_EQ(envelope, TestSupport::NetProbe::envelope(payload));
    std::string inflated;
    ASSERT_TRUE(decode(envelope, Network::SERVER_PAYLOAD_LIMIT, inflated));
    EXPECT_EQ(inflated, bytes({5, 0, 0, 0}));
}

TEST(PacketFraming, AReusedEncoderWritesEachEnvelopeAsAFreshOne) {
    // Small, empty, repetitive and incompressible payloads, in an order that
    // leaves state behind from a longer one before a shorter one.
    std::string noise(70000, '\0');
    // A fixed seed gives the same noise on each run, so a failure can be repeated. The
    // multiplication wraps modulo 2^32, which is well defined for unsigned values, and the byte is
    // taken from the top of the seed because the low bits of such a generator repeat after short
    // periods.
    uint32_t seed = 12345;
    for (char& byte : noise) {
        seed = seed * 1103515245u + 12345u;
        byte = char(seed >> 24);
    }
    const std::vector<std::string> payloads = {
        bytes({5, 0, 0, 0}), noise, "", std::string(5000, 'a'), bytes({6, 0, 0, 0, 1, 2, 3, 4}), noise.substr(0, 300),
    };
    // The encoder lives outside the loop on purpose: anything it keeps from the 70000-byte noise
    // would show up in the empty payload encoded right after it. The free function is held to the
    // same reference bytes, so both ways of encoding must agree.
    Network::EnvelopeEncoder encoder;
    for (size_t i = 0; i < payloads.size(); ++i) {
        const std::string& payload = payloads[i];
        EXPECT_EQ(encoder.encode(payload.data(), payload.size()), TestSupport::NetProbe::envelope(payload)) << i;
        EXPECT_EQ(compressPayload(payload.data(), payload.size()), TestSupport::NetProbe::envelope(payload)) << i;
    }
}

// Fixes the bytes the field writers produce. Numbers go out low byte first, so 0x0000000100000002
// becomes 2, 0, 0, 0, 1, 0, 0, 0. An empty string is four zero bytes with nothing after them, and
// a null reference of the five kinds is written as -1, four 0xFF bytes.
TEST(PacketFraming, FieldsHaveTheirWireBytes) {
    struct Case {
        const char* name;
        std::function<void(std::ostream&)> write;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"player id", [](std::ostream& o) { writeUInt64(o, 0x0000000100000002ull); }, bytes({2, 0, 0, 0, 1, 0, 0, 0})},
        {"empty string", [](std::ostream& o) { writeString(o, "", true); }, bytes({0, 0, 0, 0})},
        {"no character", [](std::ostream& o) { writeCharacterRef(o, nullptr); }, bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"no person", [](std::ostream& o) { writePersonRef(o, nullptr); }, bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"no vehicle", [](std::ostream& o) { writeVehicleRef(o, nullptr); }, bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"no grenade", [](std::ostream& o) { writeGrenadeRef(o, nullptr); }, bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"no base", [](std::ostream& o) { writeBaseRef(o, nullptr); }, bytes({0xFF, 0xFF, 0xFF, 0xFF})},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        c.write(out);
        EXPECT_EQ(out.str(), c.expected) << c.name;
    }
}

// Alters one valid envelope, or builds a bad one, so that a row fails for the reason in its name.
// A refusal must return false and also leave the caller's output string as it was.
TEST(PacketFraming, EnvelopesThatFailACheckAreRefused) {
    const std::string payload = bytes({6, 0, 0, 0, 1, 2, 3, 4});
    const std::string good = compressPayload(payload.data(), payload.size());
    // Overwrites the four length bytes of a copy, low byte first, and leaves the zlib stream
    // alone. The stream still inflates to 8 bytes, so declaring(9) and declaring(7) disagree with
    // it by one byte in either direction.
    auto declaring = [&](uint32_t length) {
        std::string envelope = good;
        for (int i = 0; i < 4; ++i)
            envelope[size_t(i)] = char((length >> (8 * i)) & 0xFF);
        return envelope;
    };
    struct Case {
        const char* name;
        std::string envelope;
        uint32_t limit;
    };
    const std::vector<Case> cases = {
        {"one byte", bytes({4}), Network::SERVER_PAYLOAD_LIMIT},
        {"three bytes", bytes({8, 0, 0}), Network::SERVER_PAYLOAD_LIMIT},
        {"length only", bytes({8, 0, 0, 0}), Network::SERVER_PAYLOAD_LIMIT},
        {"declares 3", declaring(3), Network::SERVER_PAYLOAD_LIMIT},
        {"declares more than it holds", declaring(9), Network::SERVER_PAYLOAD_LIMIT},
        {"declares less than it holds", declaring(7), Network::SERVER_PAYLOAD_LIMIT},
        {"over the limit", declaring(Network::SERVER_PAYLOAD_LIMIT + 1), Network::SERVER_PAYLOAD_LIMIT},
        {"over a small limit", good, 7},
        {"not zlib", bytes({8, 0, 0, 0}) + "garbage!", Network::SERVER_PAYLOAD_LIMIT},
        // More than any zlib writes for 8 bytes: padding to walk through.
        {"padded past its length's bound", TestSupport::NetProbe::paddedEnvelope(payload, 20),
         Network::SERVER_PAYLOAD_LIMIT},
    };
    for (const Case& c : cases) {
        // Starts from a recognisable value, because an empty string could not tell an output left
        // alone from one that was cleared.
        std::string out = "untouched";
        EXPECT_FALSE(decode(c.envelope, c.limit, out)) << c.name;
        EXPECT_EQ(out, "untouched") << c.name;
    }
    std::string out;
    // The limit is inclusive: the same 8-byte payload that is refused above with a limit of 7
    // passes with a limit of 8.
    EXPECT_TRUE(decode(good, 8, out));
    EXPECT_EQ(out, payload);
    // Within the bound, the padding does no harm.
    EXPECT_TRUE(decode(TestSupport::NetProbe::paddedEnvelope(payload, 8), 8, out));
    EXPECT_EQ(out, payload);
}

// Each empty block that brings its own code tables costs the inflater a
// microsecond for ten bytes: a stream may hold no more blocks than its
// declared length may, whether or not its bytes fit the length's bound.
// The largest legal payload of text that does not compress is within it.
TEST(PacketFraming, AStreamOfMoreBlocksThanItsLengthMayHoldIsRefused) {
    // Noise as long as the limit allows is the hardest legal input, since it hardly compresses. It
    // has to pass before the refusals below mean anything: a block bound that is too tight would
    // turn away honest payloads.
    uint32_t seed = 7;
    std::string noise(Network::SERVER_PAYLOAD_LIMIT, '\0');
    for (char& byte : noise) {
        seed = seed * 1103515245u + 12345u;
        byte = char(seed >> 24);
    }
    std::string out;
    ASSERT_TRUE(decode(compressPayload(noise.data(), noise.size()), Network::SERVER_PAYLOAD_LIMIT, out));
    EXPECT_EQ(out, noise);
    for (uint32_t length : {4096u, 64u * 1024u}) {
        const std::string payload(length, 'x');
        // The padding's blocks, an empty stored block and the payload's own.
        const size_t padding = Network::deflateBlockBound(length) - 2;
        // Runs the same edge with both kinds of padding block, so the limit is shown to depend on
        // how many blocks there are and not on how they are coded.
        for (const bool tables : {false, true}) {
            const std::string at = TestSupport::NetProbe::paddedEnvelope(payload, padding, 0, tables);
            const std::string past = TestSupport::NetProbe::paddedEnvelope(payload, padding + 1, 0, tables);
            // The envelope with one block too many must still fit the byte bound. Otherwise the
            // refusal below could come from its size and would prove nothing about the block
            // count.
            ASSERT_TRUE(Network::fitsEnvelopeBound(length, past.size())) << length;
            out.clear();
            EXPECT_TRUE(decode(at, Network::SERVER_PAYLOAD_LIMIT, out)) << length << " " << tables;
            EXPECT_EQ(out, payload) << length << " " << tables;
            out = "untouched";
            EXPECT_FALSE(decode(past, Network::SERVER_PAYLOAD_LIMIT, out)) << length << " " << tables;
            EXPECT_EQ(out, "untouched");
        }
    }
}

// One decoder reads envelope after envelope, whatever the one before left
// in its state: each as a fresh decoder reads it.
TEST(PacketFraming, AReusedDecoderReadsEachEnvelopeAsAFreshOne) {
    // The order of envelopes matters. Good ones follow a stream cut in half, one padded beyond the
    // block bound and one that is not zlib, so state left behind by a failed decode would spoil
    // the next read.
    const std::string large(70000, 'a');
    const std::string small = bytes({6, 0, 0, 0, 1, 2, 3, 4});
    const std::string largeEnvelope = compressPayload(large.data(), large.size());
    const std::vector<std::string> envelopes = {
        largeEnvelope,
        compressPayload(small.data(), small.size()),
        largeEnvelope.substr(0, largeEnvelope.size() / 2),
        TestSupport::NetProbe::paddedEnvelope(large, Network::deflateBlockBound(70000), 0, true),
        compressPayload(small.data(), small.size()),
        bytes({8, 0, 0, 0}) + "garbage!",
        largeEnvelope,
    };
    Network::EnvelopeDecoder decoder;
    for (size_t i = 0; i < envelopes.size(); ++i) {
        const auto* data = reinterpret_cast<const unsigned char*>(envelopes[i].data());
        std::string fresh;
        const bool freshDecodes = decode(envelopes[i], Network::SERVER_PAYLOAD_LIMIT, fresh);
        std::string reused;
        // Both the result and the output are compared with those of a one-off decode, and that
        // holds for the broken envelopes too: the two must fail alike and leave the same string.
        EXPECT_EQ(decoder.decode(data, envelopes[i].size(), Network::SERVER_PAYLOAD_LIMIT, reused), freshDecodes) << i;
        EXPECT_EQ(reused, fresh) << i;
        Network::PayloadHead freshHead;
        Network::PayloadHead reusedHead;
        // The peek goes through the same decoder between two full decodes, so a peek that stops
        // partway through a stream must not disturb the next decode either.
        EXPECT_EQ(decoder.peek(data, envelopes[i].size(), Network::SERVER_PAYLOAD_LIMIT, reusedHead),
                  Network::peekPayload(data, envelopes[i].size(), Network::SERVER_PAYLOAD_LIMIT, freshHead))
            << i;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(reusedHead.bytes), reusedHead.length),
                  std::string(reinterpret_cast<const char*>(freshHead.bytes), freshHead.length))
            << i;
    }
}

// An envelope may hold up to zlib's bound for its declared length and a
// margin of 16 bytes for another zlib's, and not a byte more.
TEST(PacketFraming, TheEnvelopeBoundHoldsUpToItsMargin) {
    for (uint32_t length : {4u, 8u, 1000u, 256u * 1024u}) {
        const size_t bound = Network::envelopeBound(length);
        EXPECT_TRUE(Network::fitsEnvelopeBound(length, bound + 16)) << length;
        EXPECT_FALSE(Network::fitsEnvelopeBound(length, bound + 17)) << length;
    }
}

// Peeking reads the declared length and the first bytes of a payload without inflating the rest.
// It still applies the checks on length, limit and padding, so an envelope can be turned away
// before the cost of a full decode.
TEST(PacketFraming, APeekReadsTheDeclaredLengthAndTheHeadAlone) {
    std::string longPayload = bytes({2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0});
    // Five int32 values, 2, 1, 2, 3 and 4, lie at offsets 0, 4, 8, 12 and 16, and the rest up to
    // the limit is 0xFF. A head that took in too many bytes would differ from the expected prefix.
    longPayload.resize(Network::SERVER_PAYLOAD_LIMIT, '\xFF');
    const std::string typeOnly = bytes({6, 0, 0, 0});
    const std::string good = compressPayload(typeOnly.data(), typeOnly.size());
    auto declaring = [&](uint32_t length) {
        std::string envelope = good;
        for (int i = 0; i < 4; ++i)
            envelope[size_t(i)] = char((length >> (8 * i)) & 0xFF);
        return envelope;
    };
    struct Case {
        const char* name;
        std::string envelope;
        bool readable;
        uint32_t declared;
        std::string head;
    };
    // For a readable row the last two columns are the declared length and the expected head; for
    // the others they are unused. Cutting good to 6 bytes leaves the length and the two-byte zlib
    // header, so no payload byte can come out.
    const std::vector<Case> cases = {
        {"the largest payload", compressPayload(longPayload.data(), longPayload.size()), true,
         Network::SERVER_PAYLOAD_LIMIT, longPayload.substr(0, Network::PAYLOAD_HEAD_LENGTH)},
        {"the type alone", good, true, 4, typeOnly},
        {"declares more than its stream holds", declaring(5), false, 0, ""},
        {"declares 3", declaring(3), false, 0, ""},
        {"over the limit", declaring(Network::SERVER_PAYLOAD_LIMIT + 1), false, 0, ""},
        {"three bytes", bytes({8, 0, 0}), false, 0, ""},
        {"not zlib", bytes({8, 0, 0, 0}) + "garbage!", false, 0, ""},
        {"a stream cut before the head", good.substr(0, 6), false, 0, ""},
        {"padded past its length's bound", TestSupport::NetProbe::paddedEnvelope(typeOnly, 20), false, 0, ""},
        // Within the bound of its length, but nothing comes out of the first
        // kilobyte read.
        {"padded past the peek's input", TestSupport::NetProbe::paddedEnvelope(longPayload, 1000), false, 0, ""},
        {"padded within the peek's input", TestSupport::NetProbe::paddedEnvelope(longPayload, 500), true,
         Network::SERVER_PAYLOAD_LIMIT, longPayload.substr(0, Network::PAYLOAD_HEAD_LENGTH)},
    };
    for (const Case& c : cases) {
        Network::PayloadHead head;
        const auto* data = reinterpret_cast<const unsigned char*>(c.envelope.data());
        ASSERT_EQ(Network::peekPayload(data, c.envelope.size(), Network::SERVER_PAYLOAD_LIMIT, head), c.readable)
            << c.name;
        // After a refused peek the head has no promised content, so its fields are left unchecked.
        if (!c.readable)
            continue;
        EXPECT_EQ(head.declared, c.declared) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(head.bytes), head.length), c.head) << c.name;
    }
    Network::PayloadHead head;
    const std::string envelope = compressPayload(longPayload.data(), longPayload.size());
    ASSERT_TRUE(Network::peekPayload(reinterpret_cast<const unsigned char*>(envelope.data()), envelope.size(),
                                     Network::SERVER_PAYLOAD_LIMIT, head));
    // type() is the int32 at offset 0 and field(12) the one at offset 12, so they give 2 and 3.
    // The payload holds 4 at offset 16, which makes the 0 read there proof that the head ends
    // first.
    EXPECT_EQ(head.type(), 2);
    EXPECT_EQ(head.field(12), 3u);
    // Past the head's bytes a field reads as 0.
    EXPECT_EQ(head.field(16), 0u);
}

// Three readers share one stream of ten bytes, so each starts where the one before stopped: -5 in
// the first four bytes, 7 in the next four, then two left over.
TEST(ObjectReferences, ReadersResolveSkipAndKeepTheRawId) {
    Game game(nullptr);
    std::istringstream in(bytes({0xFB, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0, 9, 0}));
    // The address of the game serves as a non-null marker and is only compared here. It shows
    // whether a reader overwrote the pointer: -5 resolves to nothing, so null must replace it
    // while the raw id is still reported.
    Character* character = reinterpret_cast<Character*>(&game);
    int32_t id = 42;
    readCharacterRef(in, character, game.getRegistry(), false, &id);
    EXPECT_EQ(id, -5);
    EXPECT_EQ(character, nullptr);

    Vehicle* vehicle = reinterpret_cast<Vehicle*>(&game);
    id = 42;
    // With the skip flag set the reader moves past four bytes, from 4 to 8, but changes neither
    // the pointer nor the id. That keeps the stream aligned for whatever follows.
    readVehicleRef(in, vehicle, game.getRegistry(), true, &id);
    EXPECT_EQ(in.tellg(), std::streampos(8));
    EXPECT_EQ(vehicle, reinterpret_cast<Vehicle*>(&game));
    EXPECT_EQ(id, 42);

    // Two bytes left: a reference cut off counts as none.
    Person* person = reinterpret_cast<Person*>(&game);
    readPersonRef(in, person, game.getRegistry(), false, &id);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(person, nullptr);
}

// A list is an int32 count followed by that many positions in the known specs. The spec pointers
// are made-up addresses that serve as identities and must not be dereferenced.
TEST(ObjectReferences, IndexListsKeepKnownPositionsInStreamOrder) {
    std::vector<WeaponSpec*> specs = {reinterpret_cast<WeaponSpec*>(0x10), reinterpret_cast<WeaponSpec*>(0x20),
                                      reinterpret_cast<WeaponSpec*>(0x30)};
    std::string knownAndNone;
    // The first number is the count: three entries follow, 2, -1 and 2. The -1 is dropped without
    // an error and the repeated 2 is kept twice.
    for (int32_t value : {3, 2, -1, 2})
        TestSupport::appendInt32(knownAndNone, value);
    std::string beyond;
    // Two entries, 0 and 3. Position 3 is one past the end of three specs, so reading fails, yet
    // the entry resolved before it stays in the list.
    for (int32_t value : {2, 0, 3})
        TestSupport::appendInt32(beyond, value);
    std::string hugeCount;
    // Claims over two billion entries but carries one. The reader has to stop when the bytes run
    // out, returning false with the single entry it found.
    TestSupport::appendInt32(hugeCount, 0x7FFFFFFF);
    TestSupport::appendInt32(hugeCount, 1);
    struct Case {
        const char* name;
        std::string stream;
        bool ok;
        std::vector<WeaponSpec*> expected;
    };
    const std::vector<Case> cases = {
        {"2, none, 2", knownAndNone, true, {specs[2], specs[2]}},
        {"count 0 empties", bytes({0, 0, 0, 0}), true, {}},
        {"negative count reads nothing", bytes({0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}), true, {}},
        {"beyond the list", beyond, false, {specs[0]}},
        {"count beyond the bytes", hugeCount, false, {specs[1]}},
    };
    for (const Case& c : cases) {
        // The list starts with two entries so that leftovers would show. Even a negative count,
        // which reads no entries, must leave it empty.
        std::vector<WeaponSpec*> list = {specs[0], specs[1]};
        std::istringstream in(c.stream);
        EXPECT_EQ(readWeaponSpecList(in, list, specs), c.ok) << c.name;
        EXPECT_EQ(list, c.expected) << c.name;
    }
}
