#include "network/AddressLines.h"

#include "app/Networking.h"

namespace Network {

namespace {

const double WINDOW_SECONDS = 1.0;

std::string suppressedText(uint32_t dropped, const std::string& from) {
    return "WARNING, " + std::to_string(dropped) + (dropped == 1 ? " connect or leave line" : " connect and leave lines") +
           " from " + from + " suppressed";
}

}  // namespace

AddressLines::AddressLines(LineLimiter::Clock clock) : clock(clock) {}

bool AddressLines::admit(uint32_t address) {
    const double now = clock();
    if (totalStart < 0.0 || now - totalStart >= WINDOW_SECONDS) {
        totalStart = now;
        totalWritten = 0;
    }
    auto dropForOthers = [&] {
        if (othersDropped++ == 0)
            othersStart = now;
        return false;
    };
    auto found = windows.find(address);
    if (found == windows.end()) {
        if (windows.size() >= ADDRESS_LIMIT)
            return dropForOthers();
        found = windows.emplace(address, Window{now, 0, 0}).first;
    }
    Window& window = found->second;
    // A window whose second is over and that dropped nothing starts anew;
    // one that dropped waits for its report.
    if (now - window.start >= WINDOW_SECONDS && window.dropped == 0) {
        window.start = now;
        window.written = 0;
    }
    if (now - window.start >= WINDOW_SECONDS || window.written >= LINES_PER_ADDRESS) {
        ++window.dropped;
        return false;
    }
    if (totalWritten >= LINES_IN_ALL)
        return dropForOthers();
    ++window.written;
    ++totalWritten;
    return true;
}

void AddressLines::reportEnded(std::vector<std::string>& reports) {
    const double now = clock();
    for (auto at = windows.begin(); at != windows.end();) {
        Window& window = at->second;
        if (now - window.start < WINDOW_SECONDS) {
            ++at;
            continue;
        }
        if (window.dropped > 0)
            reports.push_back(suppressedText(window.dropped, addressToText(at->first)));
        at = windows.erase(at);
    }
    if (othersDropped > 0 && now - othersStart >= WINDOW_SECONDS) {
        reports.push_back(suppressedText(othersDropped, "all addresses"));
        othersDropped = 0;
    }
}

}  // namespace Network
