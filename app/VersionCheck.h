#pragma once

#include <string>

// The newest version text, fetched on request from the latest-version
// address. The server never fetches it.
class VersionCheck {
public:
    explicit VersionCheck(const std::string& url = std::string()) : mUrl(url) {}

    // Blocks for up to 5 s; a failed transfer keeps the text as it was.
    void fetch();
    const std::string& versionText() const { return mVersionText; }

private:
    std::string mUrl;
    std::string mVersionText = "-1.0";
    std::string mReceived;
};
