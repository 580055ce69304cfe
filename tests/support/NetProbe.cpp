/*
 * A test client for an ENet server, with helpers that build and open compressed envelopes: a
 * four-byte length, lowest byte first, then a zlib stream. connect() has to obtain a peer before
 * the sending methods do anything. next() and poll() service the host and pass its events to
 * take(), which fills the result and forgets the peer on a disconnect. The waiting loops run the
 * caller's pump, so a server driven from the same thread can make progress. sendCommands() goes
 * round ENet's queues and writes a datagram straight to the socket.
 */
#include "tests/support/NetProbe.h"

#include <enet/enet.h>
#include <zlib.h>

#include <algorithm>

#include <chrono>

namespace TestSupport {

namespace {

using Clock = std::chrono::steady_clock;

// Shifts instead of copying memory, so the order does not depend on the machine: 300 becomes 2C 01
// 00 00.
std::string lengthField(uint32_t length) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[size_t(i)] = char((length >> (8 * i)) & 0xFF);
    return out;
}

}  // namespace

NetProbe::NetProbe(const char* sourceAddress) {
    enet_initialize();
    ENetAddress source{};
    if (sourceAddress)
        enet_address_set_host(&source, sourceAddress);
    // Without a source address the socket is left unbound and the system picks address and port;
    // with one, port 0 still leaves the port to the system.
    host = enet_host_create(sourceAddress ? &source : nullptr, 1, 1, 0, 0);
}

NetProbe::~NetProbe() {
    if (peer && connected)
        enet_peer_disconnect_now(peer, 0);
    if (host)
        enet_host_destroy(host);
}

bool NetProbe::connect(uint16_t port, const Pump& pump, int timeoutMs) {
    if (!host)
        return false;
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = port;
    peer = enet_host_connect(host, &address, 1, 0);
    if (!peer)
        return false;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    ENetEvent event;
    while (Clock::now() < deadline) {
        if (pump)
            pump();
        // Waits a millisecond at most, so that the pump gets its turn again soon.
        if (enet_host_service(host, &event, 1) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) {
                connected = true;
                return true;
            }
            // Before the connection stands, a disconnect means that the attempt failed.
            if (event.type == ENET_EVENT_TYPE_DISCONNECT)
                return false;
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
    }
    return false;
}

void NetProbe::waitForSilentServer(uint32_t milliseconds) {
    // Zeros select ENet's defaults for the limit and the maximum, so this sets the minimum time
    // before a silent peer is given up. The default maximum still applies if it is shorter.
    if (peer)
        enet_peer_timeout(peer, 0, milliseconds, 0);
}

void NetProbe::disconnect() {
    if (peer && connected) {
        enet_peer_disconnect_now(peer, 0);
        enet_host_flush(host);
    }
    connected = false;
}

void NetProbe::sendEnvelope(const std::string& bytes) {
    if (!peer)
        return;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(peer, 0, packet) != 0)
        enet_packet_destroy(packet);
    enet_host_flush(host);
}

// Queues all the packets before one flush, so ENet can put several into the same datagram.
void NetProbe::sendUnreliable(const std::string& bytes, int count) {
    if (!peer)
        return;
    for (int i = 0; i < count; ++i) {
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), 0);
        if (enet_peer_send(peer, 0, packet) != 0)
            enet_packet_destroy(packet);
    }
    enet_host_flush(host);
}

// Returns a default Event when the time runs out. A timeout of 0 does not service the host at all;
// poll() is the call that services it without waiting.
NetProbe::Event NetProbe::next(const Pump& pump, int timeoutMs) {
    Event result;
    if (!host)
        return result;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    ENetEvent event;
    while (Clock::now() < deadline) {
        if (pump)
            pump();
        if (enet_host_service(host, &event, 1) > 0 && take(event, result))
            return result;
    }
    return result;
}

NetProbe::Event NetProbe::poll() {
    Event result;
    ENetEvent event;
    // Stops at the first event take() accepts; later ones wait for the next call.
    while (host && enet_host_service(host, &event, 0) > 0)
        if (take(event, result))
            break;
    return result;
}

bool NetProbe::take(_ENetEvent& event, Event& result) {
    if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        result.kind = Event::RECEIVED;
        result.envelope.assign(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength);
        // An envelope that does not unpack still counts as received, with an empty payload beside
        // its raw bytes.
        result.payload = inflate(result.envelope);
        enet_packet_destroy(event.packet);
        return true;
    }
    if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
        connected = false;
        // ENet resets the peer once this event is out, so later sends must find no peer.
        peer = nullptr;
        result.kind = Event::DISCONNECTED;
        result.data = event.data;
        return true;
    }
    return false;
}

uint32_t NetProbe::receivedDatagramBytes() const { return host ? host->totalReceivedData : 0; }

// Puts ENet's datagram header in front of ready-made protocol commands. ENet's counters don't
// move, so the caller numbers the commands itself, starting from lastReliableSequence() or
// lastUnreliableSequence() for channel 0.
void NetProbe::sendCommands(const std::string& commands) {
    if (!peer || !connected)
        return;
    // The peer index fills the low 12 bits, the session the two above them, and the top bit says
    // that a sent time follows. Index 0 in session 1 gives 0x9000, sent high byte first. An index
    // equal to the maximum means none is assigned yet and takes no session bits.
    uint16_t head = uint16_t(peer->outgoingPeerID | ENET_PROTOCOL_HEADER_FLAG_SENT_TIME);
    if (peer->outgoingPeerID < ENET_PROTOCOL_MAXIMUM_PEER_ID)
        head = uint16_t(head | (peer->outgoingSessionID << ENET_PROTOCOL_HEADER_SESSION_SHIFT));
    const uint16_t sentTime = uint16_t(enet_time_get() & 0xFFFF);
    std::string datagram = {char(head >> 8), char(head & 0xFF), char(sentTime >> 8), char(sentTime & 0xFF)};
    datagram += commands;
    ENetBuffer buffer;
    buffer.data = &datagram[0];
    buffer.dataLength = datagram.size();
    enet_socket_send(host->socket, &peer->address, &buffer, 1);
}

uint16_t NetProbe::lastReliableSequence() const {
    return peer && peer->channelCount > 0 ? peer->channels[0].outgoingReliableSequenceNumber : 0;
}

uint16_t NetProbe::lastUnreliableSequence() const {
    return peer && peer->channelCount > 0 ? peer->channels[0].outgoingUnreliableSequenceNumber : 0;
}

uint16_t NetProbe::serverPeerIndex() const { return peer ? peer->outgoingPeerID : 0; }

// Tests a port by binding it and letting go again, so another process may still take it before the
// caller does. The 32-bit counter cannot wrap: from 65500 the search ends after 65534. Returns 0
// when nothing was free.
uint16_t NetProbe::findFreePort(uint16_t from) {
    enet_initialize();
    for (uint32_t port = from; port < uint32_t(from) + 100 && port < 65535; ++port) {
        ENetAddress address{};
        address.host = ENET_HOST_ANY;
        address.port = uint16_t(port);
        if (ENetHost* taken = enet_host_create(&address, 1, 1, 0, 0)) {
            enet_host_destroy(taken);
            return uint16_t(port);
        }
    }
    return 0;
}

std::string NetProbe::envelope(const std::string& payload) {
    // Room for the worst case; compress2 lowers size to the bytes written and the string is cut to
    // that.
    uLongf size = compressBound(uLong(payload.size()));
    std::string out(4 + size, '\0');
    uint32_t length = uint32_t(payload.size());
    for (int i = 0; i < 4; ++i)
        out[size_t(i)] = char((length >> (8 * i)) & 0xFF);
    compress2(reinterpret_cast<Bytef*>(&out[4]), &size, reinterpret_cast<const Bytef*>(payload.data()),
              uLong(payload.size()), 5);
    out.resize(4 + size);
    return out;
}

// Builds an envelope that unpacks to the same payload but carries extra deflate blocks which yield
// no bytes. The order is the zlib header, an optional stored head, the empty blocks, the rest of
// the payload and the checksum.
std::string NetProbe::paddedEnvelope(const std::string& payload, size_t blocks, size_t headBytes, bool tables) {
    std::string stream = "\x78\x01";
    // A stored block has a 16-bit length, hence the cap at 65535; the cap at the payload's size
    // keeps the later substr() in range.
    headBytes = std::min(headBytes, std::min(payload.size(), size_t(0xFFFF)));
    uint32_t bits = 0;
    int count = 0;
    // Fills bytes from the lowest bit and sends full ones at once. At most 7 bits stay behind, so
    // the widest field, 16 bits, fits easily.
    auto put = [&](uint32_t value, int width) {
        bits |= value << count;
        count += width;
        while (count >= 8) {
            stream.push_back(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    // The head in a stored block that is not the last: on a byte, its
    // length and the length's complement, then the bytes.
    if (headBytes > 0) {
        put(0, 3);
        if (count > 0)
            put(0, 8 - count);
        // For a head of 5 bytes these two fields come out as 05 00 FA FF.
        put(uint32_t(headBytes), 16);
        put(uint32_t(~headBytes & 0xFFFF), 16);
        stream.append(payload, 0, headBytes);
    }
    // A Huffman code goes out from its first bit.
    auto putCode = [&](uint32_t code, int width) {
        for (int bit = width - 1; bit >= 0; --bit)
            put((code >> bit) & 1, 1);
    };
    // The code length alphabet's order on the wire; its last entry is left out.
    const int lengthOrder[18] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
    // An empty block takes 10 bits with fixed codes and 90 with tables, so four fixed ones fill 5
    // bytes. Blocks need not end on a byte.
    for (size_t i = 0; i < blocks; ++i) {
        if (!tables) {
            // Not the last block, fixed codes, the end-of-block code.
            put(0, 1);
            put(1, 2);
            put(0, 7);
            continue;
        }
        // Not the last block, dynamic codes: 257 literal and length codes,
        // one distance code, 18 code length codes.
        put(0, 1);
        put(2, 2);
        // The three counts are stored less their minimum: 257 - 257 = 0, 1 - 1 = 0 and 18 - 4 =
        // 14.
        put(0, 5);
        put(0, 5);
        put(14, 4);
        // Only lengths 1 (code 0) and runs of zeros (code 1) are coded.
        for (int symbol : lengthOrder)
            put(symbol == 1 || symbol == 18 ? 1 : 0, 3);
        // 256 literals of no code, then the end of block and the distance
        // of one bit each.
        putCode(1, 1);
        // A run of zeros covers 11 to 138 symbols and is stored less 11, so the 256 literals need
        // two runs, 138 + 118.
        put(138 - 11, 7);
        putCode(1, 1);
        put(118 - 11, 7);
        putCode(0, 1);
        putCode(0, 1);
        // The end-of-block code.
        putCode(0, 1);
    }
    // An empty stored block ends on a byte: the payload's own blocks follow.
    put(0, 3);
    if (count > 0)
        put(0, 8 - count);
    // Length 0 and its complement. The explicit size keeps the string from ending at the first
    // zero byte.
    stream += std::string("\x00\x00\xFF\xFF", 4);
    z_stream deflater{};
    // Negative window bits give raw deflate data without header or checksum, as both are written
    // by hand here.
    deflateInit2(&deflater, 5, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    const std::string rest = payload.substr(headBytes);
    std::string blocksOfPayload(deflateBound(&deflater, uLong(rest.size())), '\0');
    deflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(rest.data()));
    deflater.avail_in = uInt(rest.size());
    deflater.next_out = reinterpret_cast<Bytef*>(&blocksOfPayload[0]);
    deflater.avail_out = uInt(blocksOfPayload.size());
    // The output has deflateBound() bytes, so one call finishes the stream and marks its last
    // block.
    deflate(&deflater, Z_FINISH);
    blocksOfPayload.resize(deflater.total_out);
    deflateEnd(&deflater);
    stream += blocksOfPayload;
    // The checksum covers the whole payload, stored head included, and goes out highest byte
    // first, unlike the length field.
    const uint32_t adler = uint32_t(adler32(1, reinterpret_cast<const Bytef*>(payload.data()), uInt(payload.size())));
    for (int shift = 24; shift >= 0; shift -= 8)
        stream.push_back(char((adler >> shift) & 0xFF));
    return lengthField(uint32_t(payload.size())) + stream;
}

std::string NetProbe::inflate(const std::string& envelope) {
    if (envelope.size() < 4)
        return std::string();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(envelope.data());
    uint32_t length = uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) |
                      (uint32_t(bytes[3]) << 24);
    // Checked before the allocation, so a garbled length cannot claim gigabytes.
    if (length > 64u * 1024u * 1024u)
        return std::string();
    std::string out(length, '\0');
    uLongf size = length;
    // Data longer than the stated length makes uncompress fail, and the size check catches shorter
    // data. An empty result can therefore mean a bad envelope or an empty payload.
    if (uncompress(reinterpret_cast<Bytef*>(&out[0]), &size, bytes + 4, uLong(envelope.size() - 4)) != Z_OK ||
        size != length)
        return std::string();
    return out;
}

}  // namespace TestSupport
