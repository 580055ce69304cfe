#include "network/Packet.h"

#include <zlib.h>

namespace Network {

namespace {

const size_t LENGTH_FIELD = 4;

}  // namespace

std::string compressPayload(const char* bytes, size_t length) {
    uLongf compressedSize = compressBound(uLong(length));
    std::string envelope(LENGTH_FIELD + compressedSize, '\0');
    uint32_t declared = uint32_t(length);
    for (size_t i = 0; i < LENGTH_FIELD; ++i)
        envelope[i] = char((declared >> (8 * i)) & 0xFF);
    // The buffer is compressBound's size, which compress2 always fits.
    compress2(reinterpret_cast<Bytef*>(&envelope[LENGTH_FIELD]), &compressedSize,
              reinterpret_cast<const Bytef*>(bytes), uLong(length), ENVELOPE_COMPRESSION_LEVEL);
    envelope.resize(LENGTH_FIELD + compressedSize);
    return envelope;
}

size_t envelopeBound(uint32_t length) { return LENGTH_FIELD + compressBound(uLong(length)); }

bool uncompressPayload(const unsigned char* data, size_t size, uint32_t limit, std::string& payload) {
    if (!data || size < LENGTH_FIELD)
        return false;
    uint32_t declared = uint32_t(data[0]) | (uint32_t(data[1]) << 8) | (uint32_t(data[2]) << 16) |
                        (uint32_t(data[3]) << 24);
    if (declared < LENGTH_FIELD || declared > limit)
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

}  // namespace Network
