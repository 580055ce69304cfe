#pragma once

#include "network/RateAllowance.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct _ENetPeer;

namespace Network {

// What one peer may have ENet hold for it. ENet's own record of a command
// takes some 200 bytes besides its payload (its command, its packet and
// their allocations), so a peer holds at most bytes + (ahead + ready) x
// 200 bytes: what waits is within ahead, and what ENet made ready of it
// was waiting then or was queued since.
struct IntakeLimits {
    // Payload bytes waiting in ENet and held by the server, a packet being
    // put together counted whole from its first fragment.
    size_t bytes;
    // How far past the next expected sequence of its channel a reliable
    // command may be: at most this many wait out of order, since each
    // waits at a sequence of its own. A fragmented packet spans its
    // fragments' sequences from its first.
    uint32_t ahead;
    // Commands queued since the peer last had none ready for the server:
    // what ENet reads of it between two of the server's services.
    uint32_t ready;
};

// Judges each datagram of a host's peers before ENet reads it, from the
// datagram's commands and what ENet already holds for the peer, at a
// constant cost a command: the distances of sequences, ENet's counts and
// the ends of its lists, never a walk of a queue from its start. A
// datagram that would take the peer past its limits is refused whole: ENet
// acknowledges none of its commands, and the peer sends them again.
// Our client sends reliable messages on channel 0 only; any other ENet
// client's in the same way is judged alike.
class DatagramAdmission {
public:
    // The reliable sequences a fragmented packet may span: one of ENet's
    // reliable windows, some ten times our client's largest message in
    // fragments of the smallest datagram.
    static constexpr uint32_t FRAGMENT_SPAN = 4096;
    // ENet keeps a peer's reliable commands at most seven windows of 4,096
    // ahead of its channel's last delivered sequence and drops the rest.
    // As ENet reads a datagram, the channel moves on by what was waiting
    // (at most a peer's ahead bound, and the span of a packet past it): a
    // sequence this far past the channel's last is, whatever ENet reads
    // first, one ENet drops as old (a message sent again whose
    // acknowledgement was lost).
    static constexpr uint32_t BEHIND = 7 * 4096 + 4096 + FRAGMENT_SPAN;

    explicit DatagramAdmission(size_t peerCount);

    // Whether ENet may read the datagram of the peer (the host's peer of
    // that index, whose address sent it): the bytes held besides ENet's
    // count against its bytes; walking ENet's lists from their ends, as
    // ENet does for a command that does not come last, is paid from a rate
    // the ahead bound sets (that many steps a second, four times as many at
    // once). The clock gives seconds.
    bool admit(const _ENetPeer& peer, size_t peerIndex, const uint8_t* data, size_t length,
               const IntakeLimits& limits, size_t heldBytes, double now);

private:
    // Of one ENet peer, for as long as its connection lasts.
    struct PeerRecord {
        uint32_t connectId = 0;
        // Commands admitted since ENet last had none of its ready.
        uint32_t queued = 0;
        // Steps ENet may still walk its lists for it, at the rate of the
        // ahead bound it was given for.
        RateAllowance walks;
        uint32_t walksAhead = 0;
    };

    std::vector<PeerRecord> records;
};

}  // namespace Network
