#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Network {

// A host's last word on how far its connection set-up got, for the log and
// the game's session code. The serial tells a reader that a new report came.
struct ConnectionReport {
    std::string text;
    std::map<std::string, std::string> details;
    bool ok = false;
    int32_t serial = 1;

    // Empty text and details, on track, serial 1.
    void reset() {
        text.clear();
        details.clear();
        ok = true;
        serial = 1;
    }
    void set(const std::string& newText, const std::map<std::string, std::string>& newDetails, bool isOk) {
        text = newText;
        details = newDetails;
        ok = isOk;
        serial = (serial + 1) % 100;
    }
};

}  // namespace Network
