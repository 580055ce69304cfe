#pragma once

#include "app/UserInitData.h"

#include <cstdint>
#include <string>

// Where a client connects and as which player.
struct ClientSettings {
    std::string server_address;
    int32_t server_port = 1024;
    // Set by the reachability test, which never authenticates.
    bool skip_authentication = false;
    UserInitData user{true};
};
