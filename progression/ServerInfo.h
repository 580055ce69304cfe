#pragma once

#include <cstdint>
#include <string>

// What a server tells the server list about itself, and what every list
// entry holds.
struct ServerInfo {
    ServerInfo(const std::string& mapId, int32_t botCount, const std::string& country, const std::string& version,
               bool dedicated)
        : mapId(mapId), botCount(botCount), country(country), version(version), dedicated(dedicated) {}

    std::string mapId;
    int32_t botCount;
    std::string country;
    std::string version;
    bool dedicated;
    std::string comment;
    std::string url;
    // -1: not set.
    int32_t maxPlayers = -1;
    std::string mode;
    std::string realmName;
    std::string realmDigest;
};
