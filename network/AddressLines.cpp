/*
 * Limits the log lines about each address by handing the work to a LineLimiter, which is set up
 * here to name its sources by their address text.
 */
#include "network/AddressLines.h"

#include "app/Networking.h"

#include <algorithm>

namespace Network {

namespace {

LineLimiter::Naming addressNaming() {
    LineLimiter::Naming naming;
    naming.line = "connect or leave line";
    naming.lines = "connect and leave lines";
    naming.sourceText = [](size_t address) { return addressToText(uint32_t(address)); };
    naming.totalName = "all addresses";
    return naming;
}

}  // namespace

AddressLines::AddressLines(uint32_t linesPerAddress, LineLimiter::Clock clock)
    : limiter(addressNaming(), linesPerAddress, std::max(LINES_IN_ALL, linesPerAddress), ADDRESS_LIMIT, clock) {}

bool AddressLines::admit(uint32_t address, std::vector<std::string>& reports) {
    return limiter.admit(address, reports);
}

void AddressLines::reportEnded(std::vector<std::string>& reports) { limiter.reportEnded(reports); }

uint32_t AddressLines::linesFor(int32_t slotsPerAddress) {
    // The product is formed in 64 bits and capped, so a huge slot count can't wrap to a small
    // limit. Zero or negative slots count as one: 0 gives 5 lines, 8 gives 40.
    const uint64_t lines = uint64_t(LINES_PER_RECONNECT) * uint64_t(std::max<int32_t>(slotsPerAddress, 1));
    return uint32_t(std::min<uint64_t>(lines, UINT32_MAX));
}

}  // namespace Network
