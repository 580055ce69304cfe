#pragma once

#include <cstdint>
#include <string>

// A peer that holds a slot of the server but has not joined the game: the
// players' list does not show it, the console's status does.
struct WaitingPeer {
    enum State {
        // Welcomed; no Authentication yet.
        CONNECTED,
        // Its Authentication is being checked (a realm asks the profile service).
        AUTHENTICATING,
        // Sent the resource setup; its join has not come.
        ACCEPTED,
    };

    int32_t machineId = 0;
    std::string address;
    int32_t port = 0;
    State state = CONNECTED;
    // Whole seconds since it connected, or since its Authentication once it
    // gave one: what counts against its wait.
    int32_t seconds = 0;
};
