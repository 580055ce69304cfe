/*
 * Defines the connection set-up's shared log texts and the logging half of a state's report.
 */
#include "network/ConnectionState.h"

#include "core/Log.h"

namespace Network {

const char* const NO_FREE_PEER_TEXT = "No available peers for initiating an ENet connection";
const char* const NAT_HELPER_UNREACHED_TEXT = "WARNING, couldn't connect to NAT helper server";

// Leaves the host's ConnectionReport alone; HostState's overload with ok calls this first, then
// sets that.
void State::report(const std::string& text, const std::map<std::string, std::string>& details) {
    log(text);
    for (const auto& detail : details)
        log("- " + detail.first + ": " + detail.second);
}

}  // namespace Network
