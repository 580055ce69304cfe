#include "network/ConnectionState.h"

#include "core/Log.h"

namespace Network {

void State::report(const std::string& text, const std::map<std::string, std::string>& details) {
    log(text);
    for (const auto& detail : details)
        log("- " + detail.first + ": " + detail.second);
}

}  // namespace Network
