#include "network/Host.h"

#include "app/Networking.h"
#include "config/CharacterSpec.h"
#include "config/SoldierGroup.h"
#include "core/BinaryStream.h"
#include "core/Digest.h"
#include "core/Log.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "game/facets/GameServices.h"
#include "network/Packet.h"
#include "progression/ProfileManager.h"
#include "world/ObjectRegistry.h"

#include <enet/enet.h>

#include <algorithm>
#include <memory>

namespace Network {

namespace {

// The helper and its mirror.
const size_t NAT_HELPER_COUNT = 2;
const float TRAFFIC_PERIOD = 2.0f;
// The kind of the whole object update, whose schedule paces requests.
const int32_t UPDATE_KIND_OBJECTS = 0;
// Larger payloads are not kept for sending again.
const size_t SHARED_PAYLOAD_LIMIT = 16 * 1024;

// Bytes the peer has in ENet's hands: waiting to go, or sent reliably and
// not yet acknowledged.
size_t queuedBytes(ENetPeer* peer) {
    size_t bytes = peer->reliableDataInTransit;
    for (ENetListIterator at = enet_list_begin(&peer->outgoingCommands); at != enet_list_end(&peer->outgoingCommands);
         at = enet_list_next(at))
        bytes += reinterpret_cast<const ENetOutgoingCommand*>(at)->fragmentLength;
    return bytes;
}

}  // namespace

uint32_t authResultToDisconnectReason(int32_t result, bool digestEmpty) {
    if (result == 0)
        return DISCONNECT_NAME_IN_USE;
    if (result == -2)
        return DISCONNECT_WRONG_RID;
    // The stored profile is another name's that shares its hash.
    if (result == -3)
        return DISCONNECT_NAME_UNACCEPTABLE;
    if (result == -1 && digestEmpty)
        return DISCONNECT_NO_DIGEST;
    return DISCONNECT_WRONG_DIGEST;
}

Host::Host()
    : payloadLimit(SERVER_PAYLOAD_LIMIT),
      peerLines("peer index", PEER_LINES_PER_SECOND, "all peers", ALL_PEERS_LINES_PER_SECOND) {
    // None is built in: the names are configuration.
    natHelpers.assign(NAT_HELPER_COUNT, NatHelperEndpoint{std::string(), NAT_HELPER_PORT});
}

void Host::setNatHelperHosts(const std::vector<std::string>& names) {
    natHelpers.clear();
    for (const std::string& name : names)
        natHelpers.push_back(NatHelperEndpoint{name, NAT_HELPER_PORT});
}

Host::~Host() {
    releaseSharedPacket();
    disconnectAll(DISCONNECT_NORMAL);
    peers.clear();
    if (enetHost)
        enet_host_destroy(enetHost);
}

void Host::init(GameServices* boundGame) {
    game = boundGame;
    contentHash = crc32Hex(buildContentListing());
}

void Host::update(float dt) { updateTraffic(dt); }

float Host::getPeerPing(int32_t machineId) const {
    (void)machineId;
    return -1.0f;
}

std::string Host::getStatusText(int32_t machineId) const {
    (void)machineId;
    return std::string();
}

void Host::getPeerAddress(int32_t machineId, std::string& address, int32_t& port) const {
    ENetPeer* peer = getPeer(machineId - 1);
    if (!peer)
        return;
    address = addressToText(peer->address.host);
    port = peer->address.port;
}

void Host::onPeerGone(ENetPeer* peer, uint32_t reason, bool reset) {
    auto found = std::find(peers.begin(), peers.end(), peer);
    if (!peer || found == peers.end())
        return;
    peer->data = nullptr;
    if (reset)
        enet_peer_reset(peer);
    *found = nullptr;
    const size_t index = size_t(found - peers.begin());
    sendingOf(index) = PeerSending();
    const std::string report = peerLines.forget(index);
    if (!report.empty())
        log(report);
    onDisconnected(int32_t(index), reason);
}

int Host::service() {
    if (!enetHost)
        return 0;
    ENetEvent event;
    int result;
    while ((result = enet_host_service(enetHost, &event, 0)) > 0) {
        switch (event.type) {
        case ENET_EVENT_TYPE_DISCONNECT:
            onPeerGone(event.peer, event.data, true);
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            receive(event);
            break;
        case ENET_EVENT_TYPE_CONNECT:
            log("Connect event happened after already connected to server, disconnecting " +
                addressToText(event.peer->address.host) + ":" + std::to_string(event.peer->address.port));
            enet_peer_disconnect(event.peer, DISCONNECT_NORMAL);
            break;
        default:
            break;
        }
    }
    return result;
}

int Host::sendPacket(Packet& packet, int32_t peerIndex) {
    const std::string payload = packet.stream.str();
    return sendPayload(payload.data(), payload.size(), peerIndex);
}

int Host::sendPayload(const char* bytes, size_t length, int32_t peerIndex) {
    if (peers.empty() || !enetHost)
        return 0;
    if (peerIndex >= 0 && (size_t(peerIndex) >= peers.size() || !peers[size_t(peerIndex)] ||
                           sendingOf(size_t(peerIndex)).overBudget))
        return 0;
    ENetPacket* encoded = sharedPacket(bytes, length);
    if (!encoded)
        return 0;
    const size_t size = encoded->dataLength;
    // One peer's payload visits his slot alone: the states of a frame go to
    // each peer in turn.
    const size_t first = peerIndex >= 0 ? size_t(peerIndex) : 0;
    const size_t end = peerIndex >= 0 ? first + 1 : peers.size();
    for (size_t i = first; i < end; ++i) {
        if (!peers[i])
            continue;
        PeerSending& record = sendingOf(i);
        if (record.overBudget)
            continue;
        enet_peer_send(peers[i], 0, encoded);
        traffic[i].bytesOut += uint32_t(size);
        if (outgoingBudget > 0 && queuedBytes(peers[i]) > outgoingBudget)
            record.overBudget = true;
    }
    // A large payload is seldom sent again: it is not kept.
    if (length > SHARED_PAYLOAD_LIMIT)
        releaseSharedPacket();
    return 0;
}

ENetPacket* Host::sharedPacket(const char* bytes, size_t length) {
    if (sharedEnvelope && length == sharedPayload.size() && std::equal(bytes, bytes + length, sharedPayload.data()))
        return sharedEnvelope;
    releaseSharedPacket();
    const std::string& envelope = envelopes.encode(bytes, length);
    sharedEnvelope = enet_packet_create(envelope.data(), envelope.size(), ENET_PACKET_FLAG_RELIABLE);
    if (!sharedEnvelope)
        return nullptr;
    // ENet frees a packet once no peer holds it any more: the host's own
    // reference keeps it for the next send.
    ++sharedEnvelope->referenceCount;
    sharedPayload.assign(bytes, length);
    return sharedEnvelope;
}

void Host::releaseSharedPacket() {
    if (!sharedEnvelope)
        return;
    if (--sharedEnvelope->referenceCount == 0)
        enet_packet_destroy(sharedEnvelope);
    sharedEnvelope = nullptr;
    sharedPayload.clear();
}

void Host::flush() {
    // Dropped here, between the game's steps: a drop inside a send would
    // change the users under the code that is sending.
    for (size_t i = 0; i < peers.size() && i < sending.size(); ++i) {
        if (!peers[i] || !sending[i].overBudget)
            continue;
        log("WARNING, outgoing queue of peer index " + std::to_string(i) + " over " + std::to_string(outgoingBudget) +
            " bytes, disconnecting");
        failClient(int32_t(i), DISCONNECT_KICKED);
    }
    std::vector<std::string> reports;
    peerLines.reportEnded(reports);
    for (const std::string& report : reports)
        log(report);
    if (enetHost)
        enet_host_flush(enetHost);
}

int Host::sendPacketTo(Packet& packet, ENetPeer* peer) {
    if (!peer || !enetHost)
        return 0;
    size_t size = 0;
    ENetPacket* encoded = encodePacket(packet, size);
    if (enet_peer_send(peer, 0, encoded) != 0)
        enet_packet_destroy(encoded);
    enet_host_flush(enetHost);
    return 0;
}

ENetPacket* Host::encodePacket(Packet& packet, size_t& size) {
    const std::string payload = packet.stream.str();
    const std::string& envelope = envelopes.encode(payload.data(), payload.size());
    size = envelope.size();
    return enet_packet_create(envelope.data(), envelope.size(), ENET_PACKET_FLAG_RELIABLE);
}

Packet* Host::decodePacket(const unsigned char* data, size_t size) {
    std::string payload;
    if (!decoder.decode(data, size, payloadLimit, payload))
        return nullptr;
    return new Packet(payload);
}

void Host::receive(ENetEvent& event) {
    ENetPacket* received = event.packet;
    int32_t peerIndex = slotOf(event.peer);
    // A peer without a slot (one being refused) has no say.
    if (peerIndex < 0) {
        enet_packet_destroy(received);
        return;
    }
    size_t length = received->data ? received->dataLength : 0;
    if (size_t(peerIndex) < traffic.size())
        traffic[size_t(peerIndex)].bytesIn += uint32_t(length);
    // One message can hold many events that each have a line to say.
    LimitedLogScope lines(peerLines, size_t(peerIndex));
    // The host may drop the peer here as well. An empty message counts as
    // a message before it is let go.
    if (!admitMessage(peerIndex, length, size_t(event.peer->totalWaitingData) + length) || length == 0) {
        enet_packet_destroy(received);
        return;
    }
    PayloadHead head;
    const bool readable = decoder.peek(received->data, length, payloadLimit, head);
    // The host may drop the peer here: nothing of it is touched after.
    if (readable && !admitPayload(peerIndex, head)) {
        enet_packet_destroy(received);
        return;
    }
    if (readable && holdPayload(peerIndex, head, received))
        return;
    handleEnvelope(peerIndex, received, readable);
}

void Host::handleEnvelope(int32_t peerIndex, ENetPacket* received, bool readable) {
    const size_t length = received->data ? received->dataLength : 0;
    std::unique_ptr<Packet> packet(readable ? decodePacket(received->data, length) : nullptr);
    enet_packet_destroy(received);
    if (!packet) {
        onMalformedPacket(peerIndex);
        return;
    }
    handlePacket(*packet, peerIndex);
}

int32_t Host::countConnectedPeers() const {
    return int32_t(std::count_if(peers.begin(), peers.end(), [](ENetPeer* peer) { return peer != nullptr; }));
}

bool Host::hasPeerAt(uint32_t address, uint16_t port) const {
    return std::any_of(peers.begin(), peers.end(), [address, port](const ENetPeer* peer) {
        return peer && peer->address.host == address && peer->address.port == port;
    });
}

bool Host::isSlotOccupied(int32_t peerIndex) const { return getPeer(peerIndex) != nullptr; }

bool Host::sendObjectUpdate(int32_t toMachineId, int32_t kind, bool requested) {
    if (!game)
        return false;
    const int32_t peerIndex = toMachineId - 1;
    if (requested) {
        // Each answer is a whole update: a burst of requests is answered once.
        if (!isSlotOccupied(peerIndex) || sendingOf(size_t(peerIndex)).requestAnswered)
            return false;
    } else if (kind == UPDATE_KIND_OBJECTS && isSlotOccupied(peerIndex)) {
        sendingOf(size_t(peerIndex)).requestAnswered = false;
    }
    // Written where the last one was: an update of a crowded spot holds a
    // hundred kilobytes and more, which a stream of its own would grow and
    // copy again for every client.
    StringOutput& out = updatePayload;
    out.reset();
    writeInt32(out, MESSAGE_OBJECT_UPDATE);
    writeUInt8(out, kind);
    writeBool(out, requested);
    bool written = game->writeObjectUpdate(out, toMachineId, kind);
    if (!written)
        return false;
    if (requested)
        sendingOf(size_t(peerIndex)).requestAnswered = true;
    sendPayload(out.bytes().data(), out.bytes().size(), peerIndex);
    return true;
}

void Host::sendNextObjectUpdate(uint32_t& cursor, int32_t kind, float& nextDelay, float period) {
    size_t count = peers.size();
    if (cursor >= count)
        cursor = 0;
    // The next occupied slot, round the end: an empty slot must not take
    // a period from the peers that remain.
    size_t at = cursor;
    size_t looked = 0;
    while (looked < count && !peers[at]) {
        at = (at + 1) % count;
        ++looked;
    }
    if (looked < count) {
        sendObjectUpdate(int32_t(at) + 1, kind, false);
        cursor = uint32_t((at + 1) % count);
    }
    int32_t clients = countConnectedPeers();
    // What the delay was overshot by is carried: the caller sends again in
    // the same step while it is below zero, so that each client keeps the
    // period however many there are. A call ahead of time owes nothing.
    nextDelay = std::min(nextDelay, 0.0f) + period / float(clients > 0 ? clients : 1);
}

void Host::sendDueObjectUpdates(uint32_t& cursor, int32_t kind, float& nextDelay, float period, float dt) {
    // A stall owes at most one period: by then every client is due, and one
    // round serves them all.
    nextDelay = std::max(nextDelay - dt, -period);
    const int32_t round = std::max(countConnectedPeers(), 1);
    for (int32_t sent = 0; sent < round && nextDelay < 0.0f; ++sent)
        sendNextObjectUpdate(cursor, kind, nextDelay, period);
}

void Host::updateTraffic(float dt) {
    trafficTime += dt;
    if (trafficTime <= TRAFFIC_PERIOD)
        return;
    for (PeerTraffic& record : traffic) {
        record.rateIn = float(record.bytesIn) / trafficTime;
        record.rateOut = float(record.bytesOut) / trafficTime;
        record.bytesIn = 0;
        record.bytesOut = 0;
    }
    trafficTime = 0.0f;
}

void Host::disconnectAll(uint32_t reason) {
    lastDisconnectReason = reason;
    if (!enetHost)
        return;
    for (ENetPeer* peer : peers) {
        if (peer)
            enet_peer_disconnect(peer, reason);
    }
    // A peer that keeps sending would keep this loop going: the wait is
    // bounded as a whole.
    enet_uint32 started = enet_time_get();
    ENetEvent event;
    while (countConnectedPeers() > 0) {
        enet_uint32 waited = enet_time_get() - started;
        if (waited >= DISCONNECT_WAIT_MILLISECONDS)
            break;
        enet_uint32 wait = std::min<enet_uint32>(1000, DISCONNECT_WAIT_MILLISECONDS - waited);
        if (enet_host_service(enetHost, &event, wait) <= 0)
            break;
        if (event.type == ENET_EVENT_TYPE_DISCONNECT)
            Host::onPeerGone(event.peer, DISCONNECT_NORMAL, true);
        else if (event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
    }
    for (ENetPeer*& peer : peers) {
        if (!peer)
            continue;
        peer->data = nullptr;
        enet_peer_reset(peer);
        peer = nullptr;
    }
}

void Host::authenticateLocally(int32_t peerIndex, const std::string& name, const std::string& digest,
                               const std::string& rid) {
    int32_t result = game ? game->getProfileManager()->checkCredentials(name, digest, rid) : 3;
    if (result > 0) {
        acceptClient(peerIndex);
        return;
    }
    log("Client not accepted, authentication error " + std::to_string(result));
    failClient(peerIndex, authResultToDisconnectReason(result, digest.empty()));
}

void Host::acceptClient(int32_t peerIndex) {
    if (!isSlotOccupied(peerIndex))
        return;
    log("ok, send back resource setup");
    sendResourceSetup(peerIndex);
}

void Host::sendResourceSetup(int32_t peerIndex) {
    log("sending resource setup for peer index " + std::to_string(peerIndex));
    Packet packet;
    std::ostream& out = packet.stream;
    writeInt32(out, MESSAGE_RESOURCE_SETUP);
    static const std::vector<std::string> NO_PACKAGES;
    static const std::vector<uint64_t> NO_ITEMS;
    writeString(out, game ? game->getContent().getMapResourceLocation() : std::string(), true);
    const std::vector<std::string>& packages = game ? game->getContent().getPackages() : NO_PACKAGES;
    writeUnsigned(out, uint32_t(packages.size()));
    for (const std::string& package : packages)
        writeString(out, package, true);
    writeString(out, game ? game->getContent().getCustomMapConfig() : std::string(), true);
    const std::vector<uint64_t>& items = game ? game->getContent().getWorkshopItems() : NO_ITEMS;
    writeUnsigned(out, uint32_t(items.size()));
    for (uint64_t item : items)
        writeUInt64(out, item);
    writeUnsigned(out, uint32_t(game ? game->getLagMode() : 0));
    writeString(out, contentHash, true);
    sendPacket(packet, peerIndex);
}

std::string Host::buildContentListing() const {
    std::string listing;
    if (!game)
        return listing;
    for (const auto& faction : game->getRegistry().getFactions()) {
        for (const auto& group : faction.second->getSoldierGroups()) {
            if (group.second->hasCharacterSpec())
                group.second->getCharacterSpec()->appendContentText(listing);
        }
    }
    const ContentTables& content = game->getContent();
    for (const WeaponSpec* weapon : content.getWeaponSpecs())
        weapon->appendContentText(listing);
    for (const GrenadeSpec* projectile : content.getProjectileSpecs())
        projectile->appendContentText(listing);
    for (const CarryItemSpec* item : content.getCarryItemSpecs())
        item->appendContentText(listing);
    return listing;
}

int32_t Host::statusPing(uint32_t roundTripMilliseconds) {
    return roundTripMilliseconds > 16 ? int32_t(roundTripMilliseconds - 16) : 0;
}

int32_t Host::occupySlot(ENetPeer* peer) {
    auto freeSlot = std::find(peers.begin(), peers.end(), nullptr);
    size_t index = size_t(freeSlot - peers.begin());
    if (freeSlot == peers.end()) {
        peers.push_back(nullptr);
        traffic.emplace_back();
    }
    peers[index] = peer;
    peer->data = reinterpret_cast<void*>(index);
    sendingOf(index) = PeerSending();
    return int32_t(index);
}

PeerSending& Host::sendingOf(size_t peerIndex) {
    // A client appends its server's slot itself.
    if (sending.size() <= peerIndex)
        sending.resize(peerIndex + 1);
    return sending[peerIndex];
}

ENetPeer* Host::getPeer(int32_t peerIndex) const {
    if (peerIndex < 0 || size_t(peerIndex) >= peers.size())
        return nullptr;
    return peers[size_t(peerIndex)];
}

int32_t Host::slotOf(ENetPeer* peer) const {
    if (!peer)
        return -1;
    size_t index = reinterpret_cast<size_t>(peer->data);
    if (index >= peers.size() || peers[index] != peer)
        return -1;
    return int32_t(index);
}

void Host::configureEnetHost() {
    if (!enetHost)
        return;
    int32_t mtu = std::clamp<int32_t>(networkMtuLimit, ENET_PROTOCOL_MINIMUM_MTU, ENET_PROTOCOL_MAXIMUM_MTU);
    enetHost->mtu = enet_uint32(mtu);
    enetHost->maximumPacketSize = envelopeBound(payloadLimit);
}

}  // namespace Network
