/*
 * Plays the helper's side of the message exchange over a real ENet host on the loopback. service()
 * drains the host, unpacks each received envelope, stores the payload and reacts to its leading
 * type number; replies are packed again by send(). The peer that registered last is kept as the
 * server, so a registration must have been serviced before an introduction can reach anyone.
 */
#include "tests/support/NatHelperDouble.h"

#include "tests/support/NetProbe.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstring>

namespace TestSupport {

namespace {

const uint32_t FIRST_HELPER_PORT = 47000;
const uint32_t FIRST_CLIENT_PORT = 48000;

// Reads the first four bytes in the machine's own order. A shorter payload gives -1, which
// includes the empty string an envelope that failed to unpack leaves.
int32_t payloadType(const std::string& payload) {
    int32_t type = -1;
    if (payload.size() >= 4)
        std::memcpy(&type, payload.data(), 4);
    return type;
}

}  // namespace

uint32_t NatHelperDouble::loopbackAddress() {
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    return address.host;
}

namespace {

// A failed creation counts as a port in use and the next one is tried. The helper gets 47000 to
// 47999 and clients start at 48000, so the two searches don't compete.
ENetHost* bindLoopbackHost(size_t peerCount, uint16_t& port, uint32_t from) {
    enet_initialize();
    for (uint32_t candidate = from; candidate < from + 1000u; ++candidate) {
        ENetAddress address{};
        address.host = NatHelperDouble::loopbackAddress();
        address.port = uint16_t(candidate);
        if (ENetHost* host = enet_host_create(&address, peerCount, 1, 0, 0)) {
            port = uint16_t(candidate);
            return host;
        }
    }
    port = 0;
    return nullptr;
}

}  // namespace

std::string NatHelperDouble::endpointPayload(int32_t type, uint32_t address, int32_t port) {
    std::string out;
    appendInt32(out, type);
    out.append(reinterpret_cast<const char*>(&address), 4);
    appendInt32(out, port);
    return out;
}

ENetHost* createLoopbackHost(size_t peerCount, uint16_t& port) {
    return bindLoopbackHost(peerCount, port, FIRST_CLIENT_PORT);
}

NatHelperDouble::NatHelperDouble() { mHost = bindLoopbackHost(8, mPort, FIRST_HELPER_PORT); }

NatHelperDouble::~NatHelperDouble() {
    if (mHost)
        enet_host_destroy(mHost);
}

int32_t NatHelperDouble::count(int32_t type) const {
    return int32_t(std::count_if(mPayloads.begin(), mPayloads.end(),
                                 [type](const std::string& payload) { return payloadType(payload) == type; }));
}

void NatHelperDouble::send(ENetPeer* peer, const std::string& payload) {
    if (!peer)
        return;
    const std::string envelope = NetProbe::envelope(payload);
    ENetPacket* packet = enet_packet_create(envelope.data(), envelope.size(), ENET_PACKET_FLAG_RELIABLE);
    // ENet takes over the packet only when the send succeeds; a refused one must be freed here.
    if (enet_peer_send(peer, 0, packet) != 0)
        enet_packet_destroy(packet);
    enet_host_flush(mHost);
}

void NatHelperDouble::sendToServer(const std::string& payload) { send(mServer, payload); }

void NatHelperDouble::introduce(uint32_t address, uint16_t port) {
    sendToServer(endpointPayload(13, address, port));
}

void NatHelperDouble::dropServer() {
    if (!mServer)
        return;
    enet_peer_disconnect_now(mServer, 0);
    // An immediate disconnect raises no local event, so service() would not clear this pointer.
    mServer = nullptr;
}

void NatHelperDouble::service() {
    if (!mHost)
        return;
    ENetEvent event;
    while (enet_host_service(mHost, &event, 0) > 0) {
        if (event.type == ENET_EVENT_TYPE_DISCONNECT && event.peer == mServer)
            mServer = nullptr;
        if (event.type != ENET_EVENT_TYPE_RECEIVE)
            continue;
        const std::string payload =
            NetProbe::inflate(std::string(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength));
        enet_packet_destroy(event.packet);
        mPayloads.push_back(payload);
        const ENetAddress& from = event.peer->address;
        switch (payloadType(payload)) {
        case 8:
            // A later registration replaces the earlier server, even while answers are switched
            // off.
            mServer = event.peer;
            if (answersRegistration)
                send(mServer, endpointPayload(14, from.host, publicPort ? publicPort : from.port));
            break;
        case 10:
            // Names the client by the address its packets came from, not by anything in its
            // message. Without a registered server send() drops the introduction.
            introduce(from.host, from.port);
            break;
        default:
            break;
        }
    }
}

}  // namespace TestSupport
