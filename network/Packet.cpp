#include "network/Packet.h"

#include <zlib.h>

#include <algorithm>

namespace Network {

namespace {

const size_t LENGTH_FIELD = 4;
// Over zlib's own bound for a length: room for another zlib's sums.
const size_t ENVELOPE_BOUND_MARGIN = 16;

uint32_t declaredLength(const unsigned char* data) {
    return uint32_t(data[0]) | (uint32_t(data[1]) << 8) | (uint32_t(data[2]) << 16) | (uint32_t(data[3]) << 24);
}

}  // namespace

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
        written = size_t(stream.total_out);
    } else {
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
    return encoder.encode(bytes, length);
}

size_t envelopeBound(uint32_t length) { return LENGTH_FIELD + compressBound(uLong(length)); }

bool fitsEnvelopeBound(uint32_t length, size_t envelopeBytes) {
    return envelopeBytes <= envelopeBound(length) + ENVELOPE_BOUND_MARGIN;
}

bool uncompressPayload(const unsigned char* data, size_t size, uint32_t limit, std::string& payload) {
    if (!data || size < LENGTH_FIELD)
        return false;
    const uint32_t declared = declaredLength(data);
    if (declared < LENGTH_FIELD || declared > limit || !fitsEnvelopeBound(declared, size))
        return false;
    std::string inflated(declared, '\0');
    uLongf inflatedSize = declared;
    int result = uncompress(reinterpret_cast<Bytef*>(&inflated[0]), &inflatedSize, data + LENGTH_FIELD,
                            uLong(size - LENGTH_FIELD));
    if (result != Z_OK || inflatedSize != declared)
        return false;
    payload.swap(inflated);
    return true;
}

uint32_t PayloadHead::field(size_t offset) const {
    if (offset + 4 > length)
        return 0;
    return uint32_t(bytes[offset]) | (uint32_t(bytes[offset + 1]) << 8) | (uint32_t(bytes[offset + 2]) << 16) |
           (uint32_t(bytes[offset + 3]) << 24);
}

bool peekPayload(const unsigned char* data, size_t size, uint32_t limit, PayloadHead& head) {
    if (!data || size < LENGTH_FIELD)
        return false;
    const uint32_t declared = declaredLength(data);
    const size_t compressed = size - LENGTH_FIELD;
    if (declared < LENGTH_FIELD || declared > limit || !fitsEnvelopeBound(declared, size))
        return false;
    const size_t wanted = std::min<size_t>(declared, PAYLOAD_HEAD_LENGTH);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(data + LENGTH_FIELD);
    stream.avail_in = uInt(std::min(compressed, PEEK_INPUT_LIMIT));
    stream.next_out = head.bytes;
    stream.avail_out = uInt(wanted);
    // Each call that returns Z_OK has inflated or consumed something: the
    // input's end ends the loop.
    while (stream.avail_out > 0 && inflate(&stream, Z_NO_FLUSH) == Z_OK) {
    }
    inflateEnd(&stream);
    head.declared = declared;
    head.compressed = uint32_t(compressed);
    head.length = wanted - stream.avail_out;
    return head.length == wanted;
}

}  // namespace Network
