/*
 * Runs the server's side of NAT punch-through on the host's own ENet host. update drives the
 * timers: it opens one helper after another until one answers, then sends keep-alives and ages the
 * punch attempts. offerEvent takes the helper's events out of the host's stream and hands its
 * messages to handlePacket, which sets the public port or starts a punch attempt. The two sides
 * meet in helperPeer and registered: the connect event sets registered, and a lost helper shows to
 * update as a null helperPeer.
 */
#include "network/NatHelperConnectServerState.h"

#include "app/Networking.h"
#include "core/BinaryStream.h"
#include "core/Log.h"
#include "game/facets/GameServices.h"
#include "network/Packet.h"
#include "network/Server.h"

#include <enet/enet.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

namespace Network {

namespace {

// The address (4 bytes, network byte order) and the int32 port of a helper
// message; false when the message ends early or the port is no port.
bool readEndpoint(std::istream& in, uint32_t& address, uint16_t& port) {
    char bytes[4] = {};
    in.read(bytes, sizeof(bytes));
    int32_t value = 0;
    readInt32(in, value, false);
    // One check after both reads covers a message that ends in either field. The range is tested
    // before the cast, which would otherwise turn 65536 into port 0.
    if (!in || value <= 0 || value > 65535)
        return false;
    // Copied byte for byte, so the address stays in network byte order, as ENet's host field
    // expects it.
    std::memcpy(&address, bytes, sizeof(address));
    port = uint16_t(value);
    return true;
}

std::string endpointText(uint32_t address, uint16_t port) {
    return addressToText(address) + ":" + std::to_string(port);
}

std::string peerText(const ENetPeer* peer) { return peerHandleText(peer) + " " + peerAddressText(peer); }

}  // namespace

NatHelperConnectServerState::NatHelperConnectServerState(Server* server) : ServerState(server) { reset(); }

NatHelperConnectServerState::~NatHelperConnectServerState() {
    disconnectHelper();
    for (const auto& entry : punchPeers)
        enet_peer_disconnect_now(entry.first, 0);
}

void NatHelperConnectServerState::reset() {
    connectTimer = 0.0f;
    keepAliveTimer = 0.0f;
    // update adds one before it connects, so -1 makes helper 0 the first one tried.
    helperIndex = -1;
    helperPeer = nullptr;
    registered = false;
    punchPeers.clear();
}

void NatHelperConnectServerState::enter() { reset(); }

void NatHelperConnectServerState::exit() { disconnectHelper(); }

void NatHelperConnectServerState::disconnectHelper() {
    if (!helperPeer)
        return;
    log("disconnecting from nat server");
    // ENet raises no disconnect event for this call, so offerEvent will not clear the pointer; it
    // is done here.
    enet_peer_disconnect_now(helperPeer, 0);
    helperPeer = nullptr;
}

ENetPeer* NatHelperConnectServerState::connectTo(uint32_t address, uint16_t port) const {
    ENetAddress target{};
    target.host = address;
    target.port = port;
    // The peer returned is only on its way: whether the other side answers shows later, as a
    // connect event in offerEvent.
    ENetPeer* peer = enet_host_connect(host->getEnetHost(), &target, 1, 0);
    if (!peer)
        log(NO_FREE_PEER_TEXT);
    return peer;
}

bool NatHelperConnectServerState::connectHelper() {
    const std::vector<NatHelperEndpoint>& helpers = host->getNatHelpers();
    if (helperIndex < 0 || size_t(helperIndex) >= helpers.size())
        return false;
    const NatHelperEndpoint& endpoint = helpers[size_t(helperIndex)];
    // A name that does not resolve is passed over: nothing is sent to it.
    ENetAddress address{};
    if (!resolveEndpoint(endpoint.hostName, endpoint.port, address))
        return false;
    helperPeer = connectTo(address.host, address.port);
    if (!helperPeer)
        return false;
    report("server connecting to nat server",
           {{"nat_server_address", endpoint.hostName + ":" + std::to_string(endpoint.port)},
            {"nat_server_index", std::to_string(helperIndex + 1)}},
           true);
    connectTimer = CONNECT_TIME;
    return true;
}

void NatHelperConnectServerState::giveUp() {
    report("server failed to connect to nat server, will try continuing anyway", {}, true);
    // The server goes on reachable at its own port, and is announced as a
    // server without a helper would be.
    if (host->getPublicPort() == 0 && host->getGame())
        host->getGame()->onServerCreated();
    report("success", {}, true);
    // reset does not touch done, so the state still ends although the other fields start over.
    done = true;
    disconnectHelper();
    reset();
}

void NatHelperConnectServerState::update(float dt) {
    const int32_t helperCount = int32_t(host->getNatHelpers().size());
    if (!helperPeer) {
        // The index moves on before each attempt, so a helper is not tried twice in one pass. This
        // also serves a helper lost after registration: with two helpers, losing helper 0 leads to
        // helper 1, and losing helper 1 leads to giveUp.
        while (!helperPeer && helperIndex + 1 < helperCount) {
            ++helperIndex;
            if (!connectHelper())
                log(NAT_HELPER_UNREACHED_TEXT);
        }
        if (!helperPeer) {
            giveUp();
            return;
        }
    }
    // Until a helper answers, update goes no further than this block. Punch attempts left from an
    // earlier helper stand still meanwhile, as their timers are not counted down.
    if (!registered) {
        connectTimer -= dt;
        if (connectTimer >= 0.0f)
            return;
        log(NAT_HELPER_UNREACHED_TEXT);
        // Dropping the helper leaves helperPeer null, and the next update opens the one after it.
        if (helperIndex + 1 < helperCount)
            disconnectHelper();
        else
            giveUp();
        return;
    }
    keepAliveTimer -= dt;
    if (keepAliveTimer < 0.0f) {
        sendKeepAlive();
        keepAliveTimer = KEEP_ALIVE_PERIOD;
    }

    // The address is copied because the peer it comes from is disconnected, and its slot free for
    // reuse, before the retry is made.
    struct Retry {
        ENetAddress address;
        int32_t retries;
    };
    // Expired peers are gathered first, since removePunchPeer erases from the map this loop walks.
    std::vector<ENetPeer*> expired;
    std::vector<Retry> retries;
    for (auto& entry : punchPeers) {
        entry.second.timer -= dt;
        if (entry.second.timer >= 0.0f)
            continue;
        expired.push_back(entry.first);
        // An introduced client starts with 5 retries, counted down to 0 over the attempts that
        // follow. That makes six attempts of 2.5 seconds, about 15 seconds in all, before it is
        // given up.
        if (entry.second.retries > 0) {
            log("Retrying connection towards peer " + peerText(entry.first));
            retries.push_back(Retry{entry.first->address, entry.second.retries - 1});
        }
    }
    for (ENetPeer* peer : expired) {
        removePunchPeer(peer);
        enet_peer_disconnect_now(peer, 0);
    }
    // Retries come after all removals: ENet may hand out a slot just freed, and addPunchPeer would
    // not replace an old entry under the same pointer.
    for (const Retry& retry : retries) {
        if (ENetPeer* peer = connectTo(retry.address.host, retry.address.port))
            addPunchPeer(peer, retry.retries);
    }
}

void NatHelperConnectServerState::onHelperConnected() {
    // Stops the connect timer in update and lets keep-alives and punch attempts run.
    registered = true;
    keepAliveTimer = KEEP_ALIVE_PERIOD;
    const std::string address = peerAddressText(helperPeer);
    report("server connected to nat server, register",
           {{"nat_server_address", address}, {"nat_server_index", std::to_string(helperIndex + 1)}}, true);
    log("connection to NAT helper server " + address + " succeeded");
    Packet packet;
    writeInt32(packet.stream, MESSAGE_NAT_REGISTER_SERVER);
    host->sendPacketTo(packet, helperPeer);
}

void NatHelperConnectServerState::sendKeepAlive() {
    Packet packet;
    writeInt32(packet.stream, MESSAGE_NAT_KEEP_ALIVE);
    host->sendPacketTo(packet, helperPeer);
    host->sendPacket(packet, -1);
}

// True means the event is used up here, a received packet included. After false the event, with
// its packet, is still the caller's to handle.
bool NatHelperConnectServerState::offerEvent(ENetEvent& event) {
    ENetPeer* peer = event.peer;
    // While there is no helper, events of all peers take this branch.
    if (!helperPeer || peer != helperPeer) {
        if (event.type == ENET_EVENT_TYPE_CONNECT) {
            log("* connect event, " + peerText(peer));
            // The connected peer's own entry goes first. Otherwise removePunchPeersAt, which ends
            // the other attempts towards the same address, would find it there and disconnect the
            // very connection that succeeded.
            removePunchPeer(peer);
            removePunchPeersAt(peer->address.host, peer->address.port);
        } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
            log("* disconnect event, " + peerText(peer));
            removePunchPeer(peer);
        }
        return false;
    }
    switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT:
        onHelperConnected();
        return true;
    case ENET_EVENT_TYPE_RECEIVE: {
        ENetPacket* received = event.packet;
        if (!received->data || received->dataLength == 0) {
            std::ostringstream text;
            text << "Unused packet: data=" << static_cast<const void*>(received->data)
                 << " dataLength=" << received->dataLength;
            log(text.str());
            enet_packet_destroy(received);
            return true;
        }
        log("Received data");
        // Decoded before the packet is destroyed, which frees the data read here.
        std::unique_ptr<Packet> packet(host->decodePacket(received->data, received->dataLength));
        enet_packet_destroy(received);
        if (packet)
            handlePacket(*packet);
        else
            log("WARNING, malformed packet from NAT helper server");
        return true;
    }
    case ENET_EVENT_TYPE_DISCONNECT:
        log("WARNING, disconnected from NAT helper server");
        registered = false;
        // ENet has already closed this peer, so the pointer is just forgotten. helperIndex stays,
        // and the next update goes on with the helper after it.
        helperPeer = nullptr;
        return true;
    default:
        return false;
    }
}

void NatHelperConnectServerState::handlePacket(Packet& packet) {
    std::istream& in = packet.stream;
    int32_t type = -1;
    readInt32(in, type, false);
    uint32_t address = 0;
    uint16_t port = 0;
    switch (type) {
    case MESSAGE_NAT_PUBLIC_ADDRESS:
        if (!readEndpoint(in, address, port)) {
            log("WARNING, invalid public address from NAT helper server");
            return;
        }
        log("Received public address and port: " + endpointText(address, port));
        // The port is set before the announcement, so that onServerCreated runs with it in place.
        host->setPublicPort(port);
        if (host->getGame())
            host->getGame()->onServerCreated();
        report("success", {}, true);
        break;
    case MESSAGE_NAT_CLIENT_INTRODUCTION:
        log("Received client introduction");
        if (!readEndpoint(in, address, port)) {
            log("WARNING, invalid client address from NAT helper server");
            return;
        }
        // A helper may introduce the same client again while an attempt is under way; a second one
        // would only take another ENet peer.
        if (host->hasPeerAt(address, port) || hasPunchPeerAt(address, port)) {
            log("Skipped, client already connected or connecting");
            return;
        }
        log("Connect to client " + endpointText(address, port));
        if (ENetPeer* peer = connectTo(address, port))
            addPunchPeer(peer, PUNCH_RETRIES);
        break;
    default:
        log("WARNING, unhandled packet type " + std::to_string(type));
        break;
    }
}

void NatHelperConnectServerState::logPunchPeers() const {
    log("Nat punching peers: " + std::to_string(punchPeers.size()));
    int32_t position = 1;
    for (const auto& entry : punchPeers) {
        log(std::to_string(position++) + ": " + peerText(entry.first) +
            ", timer=" + std::to_string(entry.second.timer));
    }
}

void NatHelperConnectServerState::addPunchPeer(ENetPeer* peer, int32_t retries) {
    log("Adding peer " + peerText(peer) + " in nat punch thru peers");
    // emplace leaves an existing entry for this peer unchanged, so an old one must be removed
    // before.
    punchPeers.emplace(peer, PunchEntry{PUNCH_ATTEMPT_TIME, retries});
    logPunchPeers();
}

// Only forgets the peer and leaves its connection alone. An unknown peer is normal, as offerEvent
// passes each other peer that connects or disconnects.
void NatHelperConnectServerState::removePunchPeer(ENetPeer* peer) {
    auto found = punchPeers.find(peer);
    if (found == punchPeers.end()) {
        log("(Peer " + peerText(peer) + " not in nat punch thru peers)");
        return;
    }
    log("Removing peer " + peerText(peer) + " from nat punch thru peers");
    punchPeers.erase(found);
    logPunchPeers();
}

void NatHelperConnectServerState::removePunchPeersAt(uint32_t address, uint16_t port) {
    for (auto entry = punchPeers.begin(); entry != punchPeers.end();) {
        ENetPeer* peer = entry->first;
        if (peer->address.host != address || peer->address.port != port) {
            ++entry;
            continue;
        }
        log("Stopping and removing peer " + peerText(peer) + " from nat punch thru peers");
        // erase returns the entry that follows, which is why the loop steps forward by itself only
        // where nothing was removed.
        entry = punchPeers.erase(entry);
        enet_peer_disconnect_now(peer, 0);
    }
}

bool NatHelperConnectServerState::hasPunchPeerAt(uint32_t address, uint16_t port) const {
    for (const auto& entry : punchPeers) {
        if (entry.first->address.host == address && entry.first->address.port == port)
            return true;
    }
    return false;
}

}  // namespace Network
