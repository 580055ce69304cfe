#include "network/AddressLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

double addressLinesNow = 0.0;
double addressLinesClock() { return addressLinesNow; }

// 127.0.0.N in network byte order.
uint32_t loopback(uint32_t last) { return 127u | (last << 24); }

}  // namespace

// Each address writes its few lines a second, all together a few more; the
// rest are counted and reported once their second is over, one line per
// address over its own share and one for all over the total.
TEST(AddressLines, EachAddressWritesAFewLinesASecondAndTheRestAreCounted) {
    using Network::AddressLines;
    addressLinesNow = 10.0;
    const uint32_t perAddress = 8;
    AddressLines lines(perAddress, addressLinesClock);
    struct Case {
        double at;
        uint32_t address;
        int lines;
        int written;
    };
    const Case cases[] = {
        {10.0, 2, 20, int(perAddress)},
        {10.1, 3, 3, 3},
        // Four more addresses fill the total.
        {10.2, 4, 8, 8},
        {10.2, 5, 8, 8},
        {10.2, 6, 8, 8},
        {10.2, 7, 8, int(AddressLines::LINES_IN_ALL) - 3 * 8 - 3 - 8},
        // A new second for the total and for address 2.
        {11.0, 2, 1, 1},
        {11.5, 3, 2, 2},
    };
    std::vector<std::string> reports;
    for (const Case& c : cases) {
        addressLinesNow = c.at;
        lines.reportEnded(reports);
        int written = 0;
        for (int i = 0; i < c.lines; ++i)
            written += lines.admit(loopback(c.address), reports) ? 1 : 0;
        EXPECT_EQ(written, c.written) << "at " << c.at << ", address " << c.address;
    }
    // Address 2's twelve drops over its own share, then the three over the
    // total in one line for all, once their second is over at 11.0; the
    // addresses that dropped nothing say nothing.
    EXPECT_EQ(reports, (std::vector<std::string>{"WARNING, 12 connect and leave lines from 127.0.0.2 suppressed",
                                                 "WARNING, 3 connect and leave lines from all addresses suppressed"}));
}

// An address's lines a second cover what its slots write when all its
// players reconnect at once (a map change at a LAN): each slot's leave, its
// rate report and the three lines of its connect. Past that, the rest are
// counted; an address that holds more slots than the total gets the total
// it needs.
TEST(AddressLines, WhatAnAddresssSlotsWriteInAReconnectIsWrittenInFull) {
    using Network::AddressLines;
    struct Case {
        int32_t slots;
        int lines;
        int written;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {8, 8 * 5, 8 * 5, {}},
        {8, 8 * 5 + 1, 8 * 5, {"WARNING, 1 connect or leave line from 127.0.0.2 suppressed"}},
        {1, 5 + 3, 5, {"WARNING, 3 connect and leave lines from 127.0.0.2 suppressed"}},
        // More than the total across addresses holds.
        {12, 12 * 5, 12 * 5, {}},
    };
    for (const Case& c : cases) {
        addressLinesNow = 30.0;
        AddressLines lines(AddressLines::linesFor(c.slots), addressLinesClock);
        std::vector<std::string> reports;
        int written = 0;
        for (int i = 0; i < c.lines; ++i)
            written += lines.admit(loopback(2), reports) ? 1 : 0;
        addressLinesNow = 31.0;
        lines.reportEnded(reports);
        EXPECT_EQ(written, c.written) << c.slots;
        EXPECT_EQ(reports, c.reports) << c.slots;
    }
}
