#pragma once

#include "core/LineLimiter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Network {

// The log lines about peers connecting and leaving, per address: a peer
// reconnecting in a loop must not fill the log, yet all the players of an
// address coming back at once are each told. Each address writes its share
// of lines a second and all together a bounded total; the rest are counted
// and reported in one line a second per address over its own share, and in
// one line for all the others.
class AddressLines {
public:
    // Each address writes linesPerAddress a second (linesFor its slots);
    // all together LINES_IN_ALL, or one address's lines when more.
    explicit AddressLines(uint32_t linesPerAddress, LineLimiter::Clock clock = LineLimiter::steadySeconds);

    // Whether a line about the address (network byte order) is written now;
    // the reports of seconds over, which come first, are appended.
    bool admit(uint32_t address, std::vector<std::string>& reports);
    // Appends the reports of the seconds that are over by now and forgets
    // the addresses that have nothing left to report.
    void reportEnded(std::vector<std::string>& reports);

    // The lines a second of an address that holds that many slots: all its
    // players reconnecting at once (a map change at a LAN) are told in full.
    static uint32_t linesFor(int32_t slotsPerAddress);

    // What one slot writes when its player leaves and comes back: the leave,
    // its rate report, and the connect's three lines.
    static constexpr uint32_t LINES_PER_RECONNECT = 5;
    static constexpr uint32_t LINES_IN_ALL = 40;
    // Addresses counted apart within a second; lines of more go to one
    // count of their own.
    static constexpr size_t ADDRESS_LIMIT = 1024;

private:
    LineLimiter limiter;
};

}  // namespace Network
