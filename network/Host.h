#pragma once

#include <cstdint>

namespace Network {

// The game's end of a network session, server or client.
class Host {
public:
    virtual ~Host() = default;

    // The host's own machine id (a server is machine 0).
    virtual int32_t getMachineId() const { return 0; }
    // Sends every client a full snapshot again.
    virtual void resyncAll() {}
};

}  // namespace Network
