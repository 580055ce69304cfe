#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

struct z_stream_s;

namespace Network {

// The first field of every payload.
enum NetworkMessageType : int32_t {
    MESSAGE_COMPLETE_SYNC = 0,
    MESSAGE_OBJECT_UPDATE = 1,
    // Controls from a client, peer state from the server.
    MESSAGE_CONTROLS = 2,
    MESSAGE_INTERACTION_STREAMS = 3,
    MESSAGE_GAME_INPUT_STREAM = 4,
    MESSAGE_WELCOME = 5,
    MESSAGE_AUTHENTICATION = 6,
    MESSAGE_RESOURCE_SETUP = 7,
    MESSAGE_NAT_REGISTER_SERVER = 8,
    MESSAGE_NAT_REQUEST_ACCESS = 10,
    MESSAGE_NAT_KEEP_ALIVE = 12,
    MESSAGE_NAT_CLIENT_INTRODUCTION = 13,
    MESSAGE_NAT_PUBLIC_ADDRESS = 14,
};

// The payload lengths a server accepts: room for the type up to 1 MiB.
const uint32_t SERVER_PAYLOAD_LIMIT = 1024 * 1024;
// A client must take a whole world snapshot.
const uint32_t CLIENT_PAYLOAD_LIMIT = 32 * 1024 * 1024;
// The zlib level of every envelope.
const int ENVELOPE_COMPRESSION_LEVEL = 5;

// One game message: a binary payload whose first field is its type. Made
// empty for sending, or from a received envelope with the read position at
// the first byte. Whoever makes it deletes it once sent or handled.
class Packet {
public:
    Packet() = default;
    explicit Packet(const std::string& payload) : stream(payload) {}
    virtual ~Packet() = default;
    Packet(const Packet&) = delete;
    Packet& operator=(const Packet&) = delete;

    std::stringstream stream;
};

// Writes envelopes with one deflate state that it keeps: each envelope
// resets the state rather than building it anew, and comes out byte for
// byte as a fresh state writes it. The envelope's buffer is kept as well.
class EnvelopeEncoder {
public:
    EnvelopeEncoder();
    ~EnvelopeEncoder();
    EnvelopeEncoder(const EnvelopeEncoder&) = delete;
    EnvelopeEncoder& operator=(const EnvelopeEncoder&) = delete;

    // The envelope of the payload; valid until the next call.
    const std::string& encode(const char* bytes, size_t length);

private:
    std::unique_ptr<z_stream_s> mStream;
    bool mReady = false;
    std::string mEnvelope;
};

// The envelope of a payload: its length (uint32, little-endian) and the
// payload compressed by zlib.
std::string compressPayload(const char* bytes, size_t length);
// The payload length an envelope of at least four bytes declares.
uint32_t declaredLength(const unsigned char* envelope);
// The largest envelope of a payload of that length.
size_t envelopeBound(uint32_t length);
// Whether an envelope of that many bytes can be one of a payload of the
// length: no zlib level writes more than zlib's bound for the length (a
// small margin allows for another zlib's bound). Anything longer is padding
// that would make the inflater walk input that yields nothing.
bool fitsEnvelopeBound(uint32_t length, size_t envelopeBytes);
// The most deflate blocks a stream of a payload of that length may hold:
// sixteen and one for each KiB. Our encoders write one block for each 16,383
// codes (one for a payload under 16 KiB, 16 for the largest game input of
// incompressible text), and any block costs the inflater its code tables, a
// microsecond, whatever few bytes it takes: a stream of more is padding that
// would cost the inflater more than its bytes say.
size_t deflateBlockBound(uint32_t length);
// The payload of an envelope; false (and the payload untouched) when the
// envelope is shorter than its length field, declares fewer than 4 or more
// than limit bytes, holds more than its declared length can take
// compressed, holds more deflate blocks than its declared length may (the
// inflater stops at the first one past them), or does not inflate to
// exactly the declared length.
bool uncompressPayload(const unsigned char* data, size_t size, uint32_t limit, std::string& payload);

// The bytes of a payload's head: the type and the fixed fields after it.
const size_t PAYLOAD_HEAD_LENGTH = 16;

// What an envelope declares and the first bytes of its payload, inflated
// alone: a receiver judges the message by them before it takes the memory
// of the whole.
struct PayloadHead {
    uint32_t declared = 0;
    // The bytes of the zlib stream behind the length field.
    uint32_t compressed = 0;
    // The payload's first bytes: PAYLOAD_HEAD_LENGTH, or all of a shorter one.
    unsigned char bytes[PAYLOAD_HEAD_LENGTH] = {};
    size_t length = 0;

    // The little-endian uint32 at the offset; 0 past the head's bytes.
    uint32_t field(size_t offset) const;
    int32_t type() const { return int32_t(field(0)); }
};

// False (as uncompressPayload) when the envelope is shorter than its length
// field, declares fewer than 4 or more than limit bytes or holds more than
// its declared length can take compressed, and when the first
// PEEK_INPUT_LIMIT bytes of its stream do not inflate to the head's bytes.
bool peekPayload(const unsigned char* data, size_t size, uint32_t limit, PayloadHead& head);

// The zlib input a peek reads at most. A stream our encoders write yields
// its first bytes after the block header (a few hundred bytes at most:
// the code tables and a few codes); one that yields nothing by then is
// padding.
const size_t PEEK_INPUT_LIMIT = 1024;

// Reads envelopes (as uncompressPayload and peekPayload) with one inflate
// state that it keeps: each envelope resets the state, window and all,
// rather than building it anew.
class EnvelopeDecoder {
public:
    EnvelopeDecoder();
    ~EnvelopeDecoder();
    EnvelopeDecoder(const EnvelopeDecoder&) = delete;
    EnvelopeDecoder& operator=(const EnvelopeDecoder&) = delete;

    bool decode(const unsigned char* data, size_t size, uint32_t limit, std::string& payload);
    bool peek(const unsigned char* data, size_t size, uint32_t limit, PayloadHead& head);

private:
    // The state set to read the envelope's stream; null for an envelope
    // that fails the checks of its length.
    z_stream_s* reset(const unsigned char* data, size_t size, uint32_t limit);

    std::unique_ptr<z_stream_s> mStream;
    bool mReady = false;
};

}  // namespace Network
