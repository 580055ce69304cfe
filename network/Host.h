#pragma once

namespace Network {

// The game's network end, a server or a client.
class Host {
public:
    Host() = default;
    virtual ~Host() = default;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // A server sends every client the whole world state.
    virtual void sendCompleteSync() {}
};

}  // namespace Network
