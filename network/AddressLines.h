#pragma once

#include "core/LineLimiter.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Network {

// The log lines about peers connecting and leaving, per address: a peer
// reconnecting in a loop must not fill the log. Each address writes a few
// lines a second and all together a few more; the rest are counted and
// reported in one line a second per address over its own share, and in one
// line for all the others.
class AddressLines {
public:
    explicit AddressLines(LineLimiter::Clock clock = LineLimiter::steadySeconds);

    // Whether a line about the address (network byte order) is written now.
    bool admit(uint32_t address);
    // Appends the reports of the seconds that are over by now and forgets
    // the addresses that have nothing left to report.
    void reportEnded(std::vector<std::string>& reports);

    // A connect takes three lines and a leave one: two cycles a second of
    // each address are told in full.
    static constexpr uint32_t LINES_PER_ADDRESS = 8;
    static constexpr uint32_t LINES_IN_ALL = 40;
    // Addresses counted apart within a second; lines of more go to one
    // count of their own.
    static constexpr size_t ADDRESS_LIMIT = 1024;

private:
    struct Window {
        double start = 0.0;
        uint32_t written = 0;
        uint32_t dropped = 0;
    };

    LineLimiter::Clock clock;
    std::map<uint32_t, Window> windows;
    // The lines of all addresses in the second that opened at totalStart.
    double totalStart = -1.0;
    uint32_t totalWritten = 0;
    // Lines dropped for the total, or of addresses past ADDRESS_LIMIT: one
    // count for all, from othersStart.
    uint32_t othersDropped = 0;
    double othersStart = 0.0;
};

}  // namespace Network
