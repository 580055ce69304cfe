#include "network/DatagramAdmission.h"

#include <enet/enet.h>

#include <algorithm>
#include <array>

namespace Network {

namespace {

// Unreliable packets being put together for a peer that sends unreliable
// commands only at its channel's present sequence: ENet drops each as a
// later one comes, and keeps a few.
const int UNRELIABLE_LOOKS = 8;
const uint32_t UNSEEN = ~0u;

uint16_t bigEndian16(const uint8_t* at) { return uint16_t((at[0] << 8) | at[1]); }

uint32_t bigEndian32(const uint8_t* at) {
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
}

const ENetIncomingCommand* incoming(ENetListIterator at) { return reinterpret_cast<const ENetIncomingCommand*>(at); }

// How far the sequence is past the channel's last delivered one.
uint32_t distance(uint16_t sequence, uint16_t last) { return uint16_t(sequence - last); }

// What ENet holds of one channel, as this datagram finds it.
struct ChannelView {
    // Null for a channel the peer does not have: judged as an empty one.
    const ENetChannel* channel = nullptr;
    uint16_t last = 0;

    bool hasReliable() const { return channel && !enet_list_empty(&channel->incomingReliableCommands); }
    // The distance of the farthest reliable command waiting: ENet keeps
    // them in order, the farthest last.
    uint32_t farthestWaiting() const {
        if (!hasReliable())
            return 0;
        const ENetList& list = channel->incomingReliableCommands;
        return distance(incoming(enet_list_previous(enet_list_end(&list)))->reliableSequenceNumber, last);
    }
    // Whether a reliable command waits at that distance: looked for from
    // the farthest down, as ENet does, within that many steps.
    bool hasReliableAt(uint32_t at, uint32_t steps) const {
        if (!hasReliable())
            return false;
        const ENetList& list = channel->incomingReliableCommands;
        ENetListIterator command = enet_list_previous(enet_list_end(&list));
        for (uint32_t step = 0; step <= steps && command != enet_list_end(&list); ++step) {
            const uint32_t found = distance(incoming(command)->reliableSequenceNumber, last);
            if (found <= at)
                return found == at;
            command = enet_list_previous(command);
        }
        return false;
    }
    // Whether an unreliable packet starting at that sequence is being put
    // together.
    bool hasUnreliableAt(uint16_t reliable, uint16_t start) const {
        if (!channel)
            return false;
        const ENetList& list = channel->incomingUnreliableCommands;
        ENetListIterator command = enet_list_previous(enet_list_end(&list));
        for (int step = 0; step < UNRELIABLE_LOOKS && command != enet_list_end(&list); ++step) {
            if (incoming(command)->reliableSequenceNumber == reliable &&
                incoming(command)->unreliableSequenceNumber == start)
                return true;
            command = enet_list_previous(command);
        }
        return false;
    }
};

ChannelView viewOf(const ENetPeer& peer, uint8_t channelId) {
    ChannelView view;
    if (channelId < peer.channelCount) {
        view.channel = &peer.channels[channelId];
        view.last = view.channel->incomingReliableSequenceNumber;
    }
    return view;
}

// What the datagram adds, judged command by command against the limits.
struct Judgement {
    Judgement(const IntakeLimits& limits, RateAllowance& walks, size_t bytes, uint32_t queued)
        : limits(limits), walks(walks), bytes(bytes), queued(queued) {
        farthest.fill(UNSEEN);
    }

    const IntakeLimits& limits;
    RateAllowance& walks;
    size_t bytes;
    uint32_t queued;
    double steps = 0.0;
    // Per channel, the farthest distance ENet's walks may pass over.
    std::array<uint32_t, 256> farthest;

    bool add(size_t newBytes) {
        bytes += newBytes;
        ++queued;
        return bytes < limits.bytes && queued <= limits.ready;
    }
    // A command ENet files by its reliable sequence: it walks down from the
    // farthest waiting. False when the walk is past what the peer may
    // still have walked, or ENet holds commands behind its channel's last
    // (a packet's fragments spanned them): they never leave.
    bool walk(const ChannelView& view, uint8_t channelId, uint32_t at) {
        uint32_t& far = farthest[channelId];
        if (far == UNSEEN) {
            far = view.farthestWaiting();
            if (view.hasReliable() && (far == 0 || far > limits.ahead))
                return false;
        }
        steps += far > at ? far - at : 0;
        far = std::max(far, at);
        return walks.has(steps);
    }
};

}  // namespace

DatagramAdmission::DatagramAdmission(size_t peerCount) : records(peerCount) {}

bool DatagramAdmission::admit(const ENetPeer& peer, size_t peerIndex, const uint8_t* data, size_t length,
                              const IntakeLimits& limits, size_t heldBytes, double now) {
    if (peerIndex >= records.size() || length < 2)
        return true;
    PeerRecord& record = records[peerIndex];
    // A new connection starts afresh, and so does a peer's allowance of
    // walks when its limits change (it authenticated).
    if (record.connectId != peer.connectID) {
        record = PeerRecord();
        record.connectId = peer.connectID;
    }
    if (record.walksAhead != limits.ahead) {
        record.walks = RateAllowance();
        record.walksAhead = limits.ahead;
    }
    // What ENet had ready the server has taken since.
    if (enet_list_empty(&peer.dispatchedCommands))
        record.queued = 0;
    record.walks.refill(now, 4.0 * limits.ahead, limits.ahead);
    Judgement judgement(limits, record.walks, peer.totalWaitingData + heldBytes, record.queued);
    size_t at = (bigEndian16(data) & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
    // ENet stops reading a datagram at a command it does not know or that
    // is cut; what follows is nothing to it.
    while (at + sizeof(ENetProtocolCommandHeader) <= length) {
        const uint8_t* command = data + at;
        const uint8_t kind = command[0] & ENET_PROTOCOL_COMMAND_MASK;
        if (kind >= ENET_PROTOCOL_COMMAND_COUNT)
            return true;
        const size_t size = enet_protocol_command_size(kind);
        if (size == 0 || at + size > length)
            return true;
        const uint8_t channelId = command[1];
        const ChannelView view = viewOf(peer, channelId);
        const uint16_t sequence = bigEndian16(command + 2);
        size_t payload = 0;
        bool within = true;
        switch (kind) {
        case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
        case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT: {
            const bool fragment = kind == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT;
            payload = bigEndian16(command + (fragment ? 6 : 4));
            // A fragment is filed at its packet's first sequence.
            const uint32_t ahead = distance(fragment ? bigEndian16(command + 4) : sequence, view.last);
            if (ahead == 0 || ahead >= BEHIND)
                break;
            const uint32_t count = fragment ? bigEndian32(command + 8) : 1;
            if (ahead > limits.ahead || count == 0 || count > FRAGMENT_SPAN || !judgement.walk(view, channelId, ahead)) {
                within = false;
                break;
            }
            // A fragment of a packet being put together is no new memory.
            if (!fragment)
                within = judgement.add(payload);
            else if (!view.hasReliableAt(ahead, limits.ahead))
                within = judgement.add(bigEndian32(command + 16));
            break;
        }
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT: {
            const bool fragment = kind == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT;
            payload = bigEndian16(command + 6);
            const uint32_t ahead = distance(sequence, view.last);
            if (ahead >= BEHIND)
                break;
            // One that would wait for a reliable command: its count would
            // be bounded by nothing.
            if (ahead != 0 || (fragment && (bigEndian32(command + 8) == 0 || bigEndian32(command + 8) > FRAGMENT_SPAN))) {
                within = false;
                break;
            }
            if (!fragment)
                within = judgement.add(payload);
            else if (!view.hasUnreliableAt(sequence, bigEndian16(command + 4)))
                within = judgement.add(bigEndian32(command + 16));
            break;
        }
        case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
            payload = bigEndian16(command + 6);
            within = judgement.add(payload);
            break;
        default:
            break;
        }
        if (!within)
            return false;
        at += size + payload;
    }
    record.queued = judgement.queued;
    record.walks.spend(judgement.steps);
    return true;
}

}  // namespace Network
