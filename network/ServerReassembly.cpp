// What a peer may have ENet hold for it before the server sees a message:
// a datagram that would take it past its limits (a packet counted whole
// from its first fragment) is dropped before ENet allocates anything.
#include "network/Server.h"

#include <enet/enet.h>

#include <map>

namespace Network {

namespace {

// ENet's host has no room for its owner: the servers by their hosts, on
// the main thread that services them.
std::map<const ENetHost*, Server*>& serversByHost() {
    static std::map<const ENetHost*, Server*> servers;
    return servers;
}

int interceptDatagram(ENetHost* host, ENetEvent*) {
    auto found = serversByHost().find(host);
    return found != serversByHost().end() && !found->second->admitDatagram() ? 1 : 0;
}

}  // namespace

void Server::watchReassembly(bool on) {
    if (!enetHost)
        return;
    if (on) {
        serversByHost()[enetHost] = this;
        enetHost->intercept = interceptDatagram;
    } else {
        serversByHost().erase(enetHost);
        enetHost->intercept = nullptr;
    }
}

bool Server::admitDatagram() {
    const uint8_t* data = enetHost->receivedData;
    const size_t length = enetHost->receivedDataLength;
    if (!data || length < 2)
        return true;
    const uint16_t head = uint16_t((data[0] << 8) | data[1]);
    const uint16_t peerId = head & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    // Connects, compressed datagrams (this host takes none) and datagrams
    // of no peer are ENet's to refuse.
    if (peerId >= enetHost->peerCount || (head & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED))
        return true;
    const ENetPeer& peer = enetHost->peers[peerId];
    if (peer.address.host != enetHost->receivedAddress.host || peer.address.port != enetHost->receivedAddress.port)
        return true;
    const int32_t slot = slotOf(const_cast<ENetPeer*>(&peer));
    const bool inSlot = slot >= 0 && size_t(slot) < standings.size();
    const bool authenticated = inSlot && standings[size_t(slot)].authenticated;
    // Its messages held for a later step wait as well.
    const size_t held = inSlot ? standings[size_t(slot)].heldBytes : 0;
    if (admission.admit(peer, peerId, data, length, authenticated ? PEER_INTAKE : UNAUTHENTICATED_INTAKE, held,
                        ingressClock()))
        return true;
    ++droppedDatagrams;
    return false;
}

}  // namespace Network
