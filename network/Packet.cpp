/*
 * Packs payloads into envelopes, a length field and a zlib stream, and unpacks them. Encoder and
 * decoder each reuse one zlib state, so one object cannot serve two threads at once. On the way
 * in, reset checks the lengths before anything is inflated; decode then inflates the whole
 * payload, and peek only its head. The free functions do the same with a state made for one call.
 */
#include "network/Packet.h"

#include <zlib.h>

#include <algorithm>

namespace Network {

namespace {

const size_t LENGTH_FIELD = 4;
// Over zlib's own bound for a length: room for another zlib's sums.
const size_t ENVELOPE_BOUND_MARGIN = 16;

}  // namespace

uint32_t declaredLength(const unsigned char* envelope) {
    // Each byte is widened before its shift, as a byte of 0x80 or more shifted by 24 would not fit
    // a signed int.
    return uint32_t(envelope[0]) | (uint32_t(envelope[1]) << 8) | (uint32_t(envelope[2]) << 16) |
           (uint32_t(envelope[3]) << 24);
}

EnvelopeEncoder::EnvelopeEncoder() : mStream(new z_stream_s()) {
    // compress2's parameters: the envelope's bytes are compress2's.
    mReady = deflateInit(mStream.get(), ENVELOPE_COMPRESSION_LEVEL) == Z_OK;
}

EnvelopeEncoder::~EnvelopeEncoder() {
    if (mReady)
        deflateEnd(mStream.get());
}

const std::string& EnvelopeEncoder::encode(const char* bytes, size_t length) {
    const uLong bound = compressBound(uLong(length));
    mEnvelope.resize(LENGTH_FIELD + bound);
    const uint32_t declared = uint32_t(length);
    // Lowest byte first: a length of 300 (0x12C) gives 2C 01 00 00.
    for (size_t i = 0; i < LENGTH_FIELD; ++i)
        mEnvelope[i] = char((declared >> (8 * i)) & 0xFF);
    size_t written = 0;
    if (mReady && deflateReset(mStream.get()) == Z_OK) {
        z_stream& stream = *mStream;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
        stream.avail_in = uInt(length);
        stream.next_out = reinterpret_cast<Bytef*>(&mEnvelope[LENGTH_FIELD]);
        stream.avail_out = uInt(bound);
        // The buffer is compressBound's size, which one finishing call always
        // fills no further than.
        deflate(&stream, Z_FINISH);
        // The reset set total_out to zero, so it counts this envelope's bytes alone.
        written = size_t(stream.total_out);
    } else {
        // Goes in as the room available and comes back as the bytes written.
        uLongf compressedSize = bound;
        compress2(reinterpret_cast<Bytef*>(&mEnvelope[LENGTH_FIELD]), &compressedSize,
                  reinterpret_cast<const Bytef*>(bytes), uLong(length), ENVELOPE_COMPRESSION_LEVEL);
        written = size_t(compressedSize);
    }
    mEnvelope.resize(LENGTH_FIELD + written);
    return mEnvelope;
}

std::string compressPayload(const char* bytes, size_t length) {
    EnvelopeEncoder encoder;
    // The return value is a copy, made before the encoder and its buffer go.
    return encoder.encode(bytes, length);
}

size_t envelopeBound(uint32_t length) { return LENGTH_FIELD + compressBound(uLong(length)); }

bool fitsEnvelopeBound(uint32_t length, size_t envelopeBytes) {
    return envelopeBytes <= envelopeBound(length) + ENVELOPE_BOUND_MARGIN;
}

size_t deflateBlockBound(uint32_t length) { return 16 + length / 1024; }

EnvelopeDecoder::EnvelopeDecoder() : mStream(new z_stream_s()) { mReady = inflateInit(mStream.get()) == Z_OK; }

EnvelopeDecoder::~EnvelopeDecoder() {
    if (mReady)
        inflateEnd(mStream.get());
}

z_stream_s* EnvelopeDecoder::reset(const unsigned char* data, size_t size, uint32_t limit) {
    // The size is tested first because declaredLength reads four bytes unchecked.
    if (!data || size < LENGTH_FIELD)
        return nullptr;
    const uint32_t declared = declaredLength(data);
    if (declared < LENGTH_FIELD || declared > limit || !fitsEnvelopeBound(declared, size))
        return nullptr;
    if (!mReady || inflateReset(mStream.get()) != Z_OK)
        return nullptr;
    mStream->next_in = const_cast<Bytef*>(data + LENGTH_FIELD);
    mStream->avail_in = uInt(size - LENGTH_FIELD);
    return mStream.get();
}

bool EnvelopeDecoder::decode(const unsigned char* data, size_t size, uint32_t limit, std::string& payload) {
    z_stream_s* stream = reset(data, size, limit);
    if (!stream)
        return false;
    const uint32_t declared = declaredLength(data);
    // Allocated only now that reset has held the declared length to the limit, and kept apart from
    // payload so that a failure leaves that untouched.
    std::string inflated(declared, '\0');
    stream->next_out = reinterpret_cast<Bytef*>(&inflated[0]);
    stream->avail_out = uInt(declared);
    // The inflater stops after the stream's header and after each block:
    // past the blocks its length takes, the rest is not walked. Each call
    // that returns Z_OK has consumed or written something.
    const size_t stops = deflateBlockBound(declared) + 1;
    size_t stopped = 0;
    int result = Z_OK;
    // For 10000 declared bytes the bound is 16 + 9 = 25 blocks, and the header's stop makes 26.
    // After 26 stops one more call may still finish the stream; a 26th block makes 27 and ends the
    // loop with Z_OK, which is refused below.
    while (result == Z_OK && stopped <= stops) {
        result = inflate(stream, Z_BLOCK);
        if (result == Z_OK && (stream->data_type & 128) != 0)
            ++stopped;
    }
    // The stream's end is reported only after zlib's checksum has matched. A payload shorter than
    // declared fails on total_out; a longer one runs out of room and never reaches the end.
    if (result != Z_STREAM_END || stream->total_out != declared)
        return false;
    payload.swap(inflated);
    return true;
}

bool EnvelopeDecoder::peek(const unsigned char* data, size_t size, uint32_t limit, PayloadHead& head) {
    z_stream_s* stream = reset(data, size, limit);
    if (!stream)
        return false;
    const uint32_t declared = declaredLength(data);
    const size_t compressed = size - LENGTH_FIELD;
    const size_t wanted = std::min<size_t>(declared, PAYLOAD_HEAD_LENGTH);
    // Replaces the input size reset has set, so a peek's work does not grow with the envelope.
    stream->avail_in = uInt(std::min(compressed, PEEK_INPUT_LIMIT));
    stream->next_out = head.bytes;
    stream->avail_out = uInt(wanted);
    // Each call that returns Z_OK has inflated or consumed something: the
    // input's end ends the loop.
    while (stream->avail_out > 0 && inflate(stream, Z_NO_FLUSH) == Z_OK) {
    }
    head.declared = declared;
    head.compressed = uint32_t(compressed);
    // With 16 bytes wanted and 5 still unfilled, length is 11 and the peek fails, though head has
    // been written to.
    head.length = wanted - stream->avail_out;
    return head.length == wanted;
}

bool uncompressPayload(const unsigned char* data, size_t size, uint32_t limit, std::string& payload) {
    EnvelopeDecoder decoder;
    return decoder.decode(data, size, limit, payload);
}

uint32_t PayloadHead::field(size_t offset) const {
    // In a full 16-byte head the last readable offset is 12.
    if (offset + 4 > length)
        return 0;
    return uint32_t(bytes[offset]) | (uint32_t(bytes[offset + 1]) << 8) | (uint32_t(bytes[offset + 2]) << 16) |
           (uint32_t(bytes[offset + 3]) << 24);
}

bool peekPayload(const unsigned char* data, size_t size, uint32_t limit, PayloadHead& head) {
    EnvelopeDecoder decoder;
    return decoder.peek(data, size, limit, head);
}

}  // namespace Network
