// What a peer may have ENet put together for it before the server sees a
// message: a datagram whose fragments would start more than the peer may
// have waiting is dropped before ENet allocates the whole packet.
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

uint16_t bigEndian16(const uint8_t* at) { return uint16_t((at[0] << 8) | at[1]); }

uint32_t bigEndian32(const uint8_t* at) {
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
}

// Whether the channel puts together that very packet already (as ENet
// matches a fragment to it): its fragments are then no new memory.
bool isReassembling(const ENetPeer& peer, const uint8_t* fragment, bool reliable) {
    const uint8_t channelId = fragment[1];
    if (channelId >= peer.channelCount)
        return false;
    const uint16_t reliableSequence = bigEndian16(fragment + 2);
    const uint16_t startSequence = bigEndian16(fragment + 4);
    const uint32_t fragmentCount = bigEndian32(fragment + 8);
    const uint32_t totalLength = bigEndian32(fragment + 16);
    const ENetChannel& channel = peer.channels[channelId];
    const ENetList& list = reliable ? channel.incomingReliableCommands : channel.incomingUnreliableCommands;
    for (ENetListIterator at = enet_list_begin(&list); at != enet_list_end(&list); at = enet_list_next(at)) {
        const ENetIncomingCommand* command = reinterpret_cast<const ENetIncomingCommand*>(at);
        const bool same = reliable ? command->reliableSequenceNumber == startSequence
                                   : command->reliableSequenceNumber == reliableSequence &&
                                         command->unreliableSequenceNumber == startSequence;
        if (same && command->fragmentsRemaining > 0 && command->fragmentCount == fragmentCount && command->packet &&
            command->packet->dataLength == totalLength)
            return true;
    }
    return false;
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
    const uint16_t head = bigEndian16(data);
    const uint16_t peerId = head & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    // Connects, compressed datagrams (this host takes none) and datagrams
    // of no peer are ENet's to refuse.
    if (peerId >= enetHost->peerCount || (head & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED))
        return true;
    const ENetPeer& peer = enetHost->peers[peerId];
    if (peer.address.host != enetHost->receivedAddress.host || peer.address.port != enetHost->receivedAddress.port)
        return true;
    const int32_t slot = slotOf(const_cast<ENetPeer*>(&peer));
    const bool authenticated = slot >= 0 && size_t(slot) < standings.size() && standings[size_t(slot)].authenticated;
    const size_t bound = authenticated ? PEER_WAITING_BYTES : UNAUTHENTICATED_WAITING_BYTES;
    // Its messages held for a later step wait as well.
    const size_t held = slot >= 0 && size_t(slot) < standings.size() ? standings[size_t(slot)].heldBytes : 0;
    // What the datagram's fragments start, together: one datagram may hold
    // many starts.
    size_t starting = 0;
    size_t at = (head & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
    while (at + sizeof(ENetProtocolCommandHeader) <= length) {
        const uint8_t command = data[at] & ENET_PROTOCOL_COMMAND_MASK;
        // ENet's table of sizes ends there.
        if (command >= ENET_PROTOCOL_COMMAND_COUNT)
            return true;
        const size_t size = enet_protocol_command_size(command);
        if (size == 0 || at + size > length)
            return true;
        size_t payload = 0;
        switch (command) {
        case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
            payload = bigEndian16(data + at + 4);
            break;
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
        case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
            payload = bigEndian16(data + at + 6);
            break;
        case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT: {
            payload = bigEndian16(data + at + 6);
            const uint32_t totalLength = bigEndian32(data + at + 16);
            const bool reliable = command == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT;
            // A new packet takes its whole length at its first fragment.
            if (isReassembling(peer, data + at, reliable))
                break;
            starting += totalLength;
            if (peer.totalWaitingData + held + starting >= bound) {
                ++droppedDatagrams;
                return false;
            }
            break;
        }
        default:
            break;
        }
        at += size + payload;
    }
    return true;
}

}  // namespace Network
