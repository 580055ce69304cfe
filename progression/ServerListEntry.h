#pragma once

#include "progression/ServerInfo.h"

#include <cstdint>
#include <string>

class TiXmlElement;

// One server of a server list or server reply.
struct ServerListEntry {
    int32_t port = 0;
    std::string name = "unnamed";
    std::string address = "0.0.0.0";
    ServerInfo info{"", -1, "", "", false};
    int32_t currentPlayers = -1;
    // No reply fills it.
    std::string playerNames;

    // A fresh entry from the server element's children; last is set from its
    // attribute "last" (false when absent).
    static ServerListEntry readXml(const TiXmlElement* server, bool& last);
};
