// What the server takes in from peers before it handles it: the messages a
// peer may send in its state and their sizes, the bytes a peer may have
// inflated per second, what peers' messages may cost the main thread, and
// the refused connects.
#include "app/ChatLog.h"
#include "app/Networking.h"
#include "core/Log.h"
#include "network/GameInput.h"
#include "network/Packet.h"
#include "network/Server.h"

#include <enet/enet.h>

#include <algorithm>

namespace Network {

namespace {

// A chat event's fields besides its text: the code, the machine id, the
// speaker, the text's length and the channel.
const uint32_t CHAT_EVENT_FIELDS = 1 + 4 + 4 + 4 + 4;
static_assert(Server::GAME_INPUT_PAYLOAD_LIMIT >=
                  8 + GameInput::MAX_REPLAYED_EVENTS * (CHAT_EVENT_FIELDS + ChatLog::MAX_TEXT_LENGTH),
              "a message of game input holds as many whole chat lines as the replay reads");
static_assert(Server::INFLATED_BURST_BYTES >= Server::GAME_INPUT_PAYLOAD_LIMIT &&
                  Server::INFLATED_BURST_BYTES >= Server::CONTROLS_PAYLOAD_LIMIT &&
                  Server::INFLATED_BURST_BYTES >= Server::INFLATED_BYTES_PER_SECOND &&
                  Server::INFLATED_BYTES_PER_SECOND >= Server::INFLATED_SHARE_FLOOR,
              "a peer can send the largest legal message once in a burst");

static_assert(Server::PEER_WAITING_BYTES >= 3 * (Server::GAME_INPUT_PAYLOAD_LIMIT + 4096),
              "the largest legal envelope fits three times over");

// The largest legal payload of a type a client sends; 0 for the types the
// server never reads.
uint32_t ingressTypeLimit(int32_t type) {
    switch (type) {
    case MESSAGE_AUTHENTICATION:
        return Server::AUTHENTICATION_PAYLOAD_LIMIT;
    case MESSAGE_CONTROLS:
        return Server::CONTROLS_PAYLOAD_LIMIT;
    case MESSAGE_GAME_INPUT_STREAM:
        return Server::GAME_INPUT_PAYLOAD_LIMIT;
    default:
        return 0;
    }
}

// What inflating a message costs: it walks the stream and writes the
// payload, and the larger of the two is counted. The stream is at most
// zlib's bound for the declared length, and holds no more blocks than that
// length may (deflateBlockBound), so that this is at least half of the work
// but for the blocks' tables, a few percent at most.
uint32_t workOf(const PayloadHead& head) { return std::max(head.declared, head.compressed); }

// The same of an envelope not yet looked into, from its length field.
uint32_t envelopeWork(const ENetPacket* packet) {
    const size_t length = packet->data ? packet->dataLength : 0;
    if (length < 4)
        return uint32_t(length);
    return std::max<uint32_t>(declaredLength(packet->data), uint32_t(std::min<size_t>(length - 4, UINT32_MAX)));
}

}  // namespace

bool Server::admitMessage(int32_t peerIndex, size_t envelopeBytes, size_t waitingBytes) {
    // What no legal message's envelope reaches is not looked into: the
    // largest legal payload may hold incompressible text.
    if (!fitsEnvelopeBound(GAME_INPUT_PAYLOAD_LIMIT, envelopeBytes)) {
        log("WARNING, envelope of " + std::to_string(envelopeBytes) + " bytes from peer index " +
            std::to_string(peerIndex) + " is over the largest legal one, disconnecting");
        failClient(peerIndex, DISCONNECT_CONTENT_MISMATCH);
        return false;
    }
    PeerStanding& standing = standingOf(peerIndex);
    standing.messages.refill(ingressClock(), MESSAGE_BURST, MESSAGES_PER_SECOND);
    if (!standing.messages.has()) {
        log("WARNING, messages of peer index " + std::to_string(peerIndex) + " over " +
            std::to_string(int32_t(MESSAGES_PER_SECOND)) + " a second, disconnecting");
        failClient(peerIndex, DISCONNECT_KICKED);
        return false;
    }
    if (waitingBytes + standing.heldBytes >= PEER_WAITING_BYTES) {
        log("WARNING, messages of peer index " + std::to_string(peerIndex) + " waiting past " +
            std::to_string(PEER_WAITING_BYTES) + " bytes, disconnecting");
        failClient(peerIndex, DISCONNECT_KICKED);
        return false;
    }
    standing.messages.take();
    return true;
}

bool Server::chargeInflated(int32_t peerIndex, PeerStanding& standing, uint32_t bytes) {
    standing.inflated.refill(ingressClock(), double(inflatedBurst), double(inflatedRate));
    if (!standing.inflated.take(double(bytes))) {
        log("WARNING, messages of peer index " + std::to_string(peerIndex) + " over " +
            std::to_string(inflatedRate) + " bytes a second, disconnecting");
        failClient(peerIndex, DISCONNECT_KICKED);
        return false;
    }
    return true;
}

bool Server::admitPayload(int32_t peerIndex, const PayloadHead& head) {
    const int32_t type = head.type();
    const bool accepted = isAccepted(peerIndex);
    const uint32_t typeLimit = ingressTypeLimit(type);
    PeerStanding& standing = standingOf(peerIndex);
    if (typeLimit == 0) {
        // Nothing reads it: a player's is ignored as it always was (what it
        // carried still counts against its bytes), while a peer before its
        // resource setup may send only its Authentication.
        if (!accepted)
            refuseOutOfTurn(peerIndex, type);
        else
            chargeInflated(peerIndex, standing, head.compressed);
        return false;
    }
    const bool inTurn = type == MESSAGE_AUTHENTICATION ? !standing.authenticated : accepted;
    // Before its resource setup a peer's one legal message is its
    // Authentication: a message out of turn is inflated no further than
    // that, to be refused where it is read.
    const uint32_t limit = accepted ? typeLimit : std::min(typeLimit, AUTHENTICATION_PAYLOAD_LIMIT);
    if (head.declared > limit) {
        if (!inTurn) {
            refuseOutOfTurn(peerIndex, type);
            return false;
        }
        // The head holds the fields an Authentication is refused by first,
        // the name's length among them: it is refused as its whole would be.
        if (type == MESSAGE_AUTHENTICATION &&
            !checkAuthenticationHead(peerIndex, head.field(4), head.field(8), head.field(12)))
            return false;
        log("WARNING, message " + std::to_string(type) + " of " + std::to_string(head.declared) +
            " bytes from peer index " + std::to_string(peerIndex) + " is over its limit of " + std::to_string(limit) +
            ", disconnecting");
        failClient(peerIndex, DISCONNECT_CONTENT_MISMATCH);
        return false;
    }
    return chargeInflated(peerIndex, standing, workOf(head));
}

bool Server::takeWork(PeerStanding& standing, uint32_t cost) {
    const double now = ingressClock();
    standing.work.refill(now, PEER_WORK_BURST_SECONDS, PEER_WORK_SECONDS_PER_SECOND);
    if (!standing.work.has(0.0))
        return false;
    if (cost <= LIGHT_MESSAGE_BYTES)
        return true;
    ingressWork.refill(now, INGRESS_WORK_BURST_BYTES, INGRESS_WORK_BYTES_PER_SECOND);
    ingressSeconds.refill(now, INGRESS_WORK_BURST_SECONDS, INGRESS_WORK_SECONDS_PER_SECOND);
    if (!ingressWork.has() || !ingressSeconds.has(0.0))
        return false;
    ingressWork.spend(double(cost));
    return true;
}

bool Server::holdPayload(int32_t peerIndex, const PayloadHead& head, ENetPacket* packet) {
    if (!servicing)
        return false;
    const uint32_t cost = workOf(head);
    if (heldMessages.size() < peers.size())
        heldMessages.resize(peers.size());
    std::deque<HeldMessage>& held = heldMessages[size_t(peerIndex)];
    PeerStanding& standing = standingOf(peerIndex);
    if (held.empty() && takeWork(standing, cost))
        return false;
    if (held.size() >= HELD_MESSAGES_PER_PEER) {
        enet_packet_destroy(packet);
        log("WARNING, messages of peer index " + std::to_string(peerIndex) + " held past " +
            std::to_string(HELD_MESSAGES_PER_PEER) + ", disconnecting");
        failClient(peerIndex, DISCONNECT_KICKED);
        return true;
    }
    held.push_back({peers[size_t(peerIndex)], packet, cost});
    ++heldCount;
    standing.heldBytes += packet->dataLength;
    return true;
}

void Server::handleEnvelope(int32_t peerIndex, ENetPacket* received, bool readable) {
    const ENetPeer* peer = getPeer(peerIndex);
    const bool light = envelopeWork(received) <= LIGHT_MESSAGE_BYTES;
    const double started = workClock();
    Host::handleEnvelope(peerIndex, received, readable);
    const double spent = std::min(std::max(workClock() - started, 0.0), MESSAGE_WORK_LIMIT_SECONDS);
    const double now = ingressClock();
    if (!light) {
        ingressSeconds.refill(now, INGRESS_WORK_BURST_SECONDS, INGRESS_WORK_SECONDS_PER_SECOND);
        ingressSeconds.spend(spent);
    }
    // A peer dropped by its own message has no standing left to charge.
    if (peer && getPeer(peerIndex) == peer) {
        RateAllowance& work = standingOf(peerIndex).work;
        work.refill(now, PEER_WORK_BURST_SECONDS, PEER_WORK_SECONDS_PER_SECOND);
        work.spend(spent);
    }
}

void Server::releaseHeldMessages() {
    if (heldCount == 0)
        return;
    for (bool released = true; released;) {
        released = false;
        const size_t slots = heldMessages.size();
        const size_t first = heldCursor;
        for (size_t n = 0; n < slots; ++n) {
            const size_t slot = (first + n) % slots;
            if (heldMessages[slot].empty())
                continue;
            // One of a peer that left only goes.
            if (peers[slot] == heldMessages[slot].front().peer &&
                !takeWork(standingOf(int32_t(slot)), heldMessages[slot].front().cost))
                continue;
            heldCursor = (slot + 1) % slots;
            released = true;
            handleHeldMessage(slot);
        }
    }
}

void Server::handleHeldMessage(size_t slot) {
    const HeldMessage message = heldMessages[slot].front();
    heldMessages[slot].pop_front();
    --heldCount;
    if (peers[slot] != message.peer) {
        enet_packet_destroy(message.packet);
        return;
    }
    standingOf(int32_t(slot)).heldBytes -= message.packet->dataLength;
    LimitedLogScope lines(peerLines, slot);
    handleEnvelope(int32_t(slot), message.packet, true);
}

void Server::handleHeldBeforeLeave(_ENetPeer* peer) {
    const int32_t slot = slotOf(peer);
    while (slot >= 0 && size_t(slot) < heldMessages.size() && !heldMessages[size_t(slot)].empty() &&
           peers[size_t(slot)] == peer) {
        ingressWork.refill(ingressClock(), INGRESS_WORK_BURST_BYTES, INGRESS_WORK_BYTES_PER_SECOND);
        ingressWork.spend(double(heldMessages[size_t(slot)].front().cost));
        handleHeldMessage(size_t(slot));
    }
}

void Server::dropHeldMessages(size_t peerIndex) {
    if (peerIndex >= heldMessages.size())
        return;
    for (const HeldMessage& message : heldMessages[peerIndex])
        enet_packet_destroy(message.packet);
    heldCount -= heldMessages[peerIndex].size();
    heldMessages[peerIndex].clear();
}

void Server::startStanding(int32_t peerIndex, uint32_t address) {
    PeerStanding& standing = standingOf(peerIndex);
    standing = PeerStanding();
    standing.address = address;
}

void Server::restoreStanding(int32_t peerIndex, const std::string& name) {
    PeerStanding& standing = standingOf(peerIndex);
    standing.name = name;
    standing.named = true;
    RateAllowance start[KEPT_STANDINGS];
    if (!keptStandings.restore(standing.address, name, start, ingressClock()))
        return;
    standing.messages = start[0];
    standing.inflated = start[1];
    standing.relayed = start[2];
    standing.work = start[3];
}

void Server::keepStanding(const PeerStanding& standing) {
    if (!standing.named)
        return;
    const RateAllowance left[KEPT_STANDINGS] = {standing.messages, standing.inflated, standing.relayed,
                                                standing.work};
    keptStandings.keep(standing.address, standing.name, left, ingressClock());
}

void Server::refuseConnect(ENetPeer* peer) {
    ++refusedConnects[peer->address.host];
    enet_peer_disconnect_now(peer, DISCONNECT_SERVER_FULL);
}

void Server::reportRefusedConnects(float dt) {
    // Held at the period while nothing is counted: the first refusal after a
    // quiet time is reported at the next step.
    refusalTime = std::min(refusalTime + dt, REFUSAL_REPORT_SECONDS);
    if (refusalTime < REFUSAL_REPORT_SECONDS || refusedConnects.empty())
        return;
    // Lines of the addresses' connects: a source of many addresses has no
    // more of them than its connect lines.
    for (const auto& entry : refusedConnects) {
        logConnect(entry.first, "Refused " + std::to_string(entry.second) +
                                    (entry.second == 1 ? " connect" : " connects") + " from " +
                                    addressToText(entry.first) + ", reason " + std::to_string(DISCONNECT_SERVER_FULL));
    }
    refusedConnects.clear();
    refusalTime = 0.0f;
}

}  // namespace Network
