#pragma once

#include "core/BinaryStream.h"
#include "network/RateAllowance.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

class Character;

namespace Network {

// The characters' part of a frame's peer states: the count, the receiver's
// position and the entries of the characters near him. Each character's
// entry (his reference, his input sequence and his request string) is
// encoded once a frame, however many receivers it goes to, so that the
// frame costs the receivers' budgets and the characters' entries, not the
// one times the other.
//
// What the players' soldiers near one receiver put into his states keeps to
// his budget. Past it he gets fewer of their frames: those left out longest
// first, then the nearest, so that every neighbour's frames reach him, at a
// lower rate the more are near. A frame left out of one receiver's state was
// still applied to its soldier and still goes to the others. His own entry
// and those of the battle's own soldiers (bounded by the battle) always go.
class PeerStateRelay {
public:
    // What the entries of the players' soldiers near one receiver may add
    // up to, whole (9 bytes of reference, input sequence and length, and
    // the requests): 64 KiB a second of requests and the heads of 32
    // players' entries every 30 Hz frame, so that 32 players at our
    // client's busiest (69 bytes an entry, 66 KB a second) all reach him.
    // The burst holds a second of that, what the network or a step of the
    // server's shorter than a stall delivers together; what the players sent
    // while the server itself did not read for longer comes on top.
    static constexpr double BYTES_PER_SECOND = 72.0 * 1024.0;
    static constexpr double BURST_BYTES = BYTES_PER_SECOND;
    // What all receivers' budgets together may hold: each receiver's state
    // is compressed for him alone (the most of the server's work for a crowd),
    // so that the server's work for the states grows with what it sends.
    // Thirty-two receivers each have their whole budget. Past them the total
    // is shared by what each wanted over about the last second: those who
    // wanted less than an equal share leave the rest to the others, who all
    // have the same rate, up to their whole budget: 12 KB a second each when
    // 200 stand in one spot (some six entries of our client's busiest frames
    // each frame), the whole budget for a squad among many players apart.
    // The bursts are those of equal shares, so that a frame's states hold at
    // most 32 bursts.
    static constexpr double TOTAL_BYTES_PER_SECOND = 32.0 * BYTES_PER_SECOND;

    PeerStateRelay() = default;
    PeerStateRelay(const PeerStateRelay&) = delete;
    PeerStateRelay& operator=(const PeerStateRelay&) = delete;

    // Starts a frame: the last frame's entries are let go, and each
    // receiver's share is that of the last frame's receivers. The budgets
    // refill up to now (seconds of a monotonic clock); the stall is the
    // seconds the server went without reading its peers, whose sends
    // arrive together.
    void startFrame(double now, double stallSeconds);
    // The count, the user's position and the chosen entries of the near
    // characters (the user's among them) for the receiver's slot.
    void writeCharacters(std::ostream& out, size_t receiver, const Character& user,
                         const std::vector<Character*>& near);
    // The receiver left: whoever takes his slot next starts afresh.
    void forget(size_t receiver);

private:
    struct Entry {
        const Character* character;
        uint32_t offset;
        uint32_t length;
        bool busy;
    };
    // A neighbour left out of a receiver's last states, and how many of
    // them in a row.
    struct Waiting {
        const Character* character;
        uint32_t frames;
    };
    struct Receiver {
        RateAllowance budget;
        // Bytes a second of the budgeted entries near him, over about the
        // last second.
        double demand = 0.0;
        // In the order of the characters' addresses.
        std::vector<Waiting> waiting;
    };
    struct Candidate {
        uint32_t entry;
        uint32_t waited;
        float distance;
        bool chosen;
    };

    // The frame's entry of the character, encoded at its first use.
    uint32_t entryOf(const Character* character);
    size_t tableSlot(const Character* character) const;
    void growTable();
    // Chooses the budgeted candidates (order) that go, within the budget.
    void choose(Receiver& receiver, const Character& user);
    // Each receiver's rate this frame, from the last frame's demands.
    double sharedRate(double equalShare);

    double now = 0.0;
    // The seconds of stall the budgets still hold.
    double stall = 0.0;
    // Each receiver's rate and burst this frame.
    double rate = BYTES_PER_SECOND;
    double burst = BURST_BYTES;
    // Seconds since the last frame.
    double frameSeconds = 0.0;
    // The demands of this frame's receivers so far.
    std::vector<double> demands;
    StringOutput encoded;
    std::vector<Entry> entries;
    // Open addressing over the frame's entries: index + 1, 0 when free.
    std::vector<uint32_t> table;
    std::vector<Receiver> receivers;
    // Reused by every receiver.
    std::vector<Candidate> candidates;
    std::vector<uint32_t> order;
    std::vector<Waiting> stillWaiting;
};

}  // namespace Network
