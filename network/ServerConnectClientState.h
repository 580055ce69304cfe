#pragma once

#include "network/ConnectionState.h"

#include <map>
#include <string>

namespace Network {

// The client's state that connects to the game server, retrying every 2 s
// for up to 7 s, and takes whichever connection comes first: its own or the
// one the server opened towards it after a NAT helper's introduction.
class ServerConnectClientState : public ClientState {
public:
    explicit ServerConnectClientState(Client* client) : ClientState(client) {}

    void enter() override;
    void update(float dt) override;

    // A new connection attempt to the configured server, made the client's
    // server peer; false (the state done, not ok) when none can be opened.
    bool connectServer();

    static constexpr float CONNECTION_TIME = 7.0f;
    static constexpr float RETRY_TIME = 2.0f;

private:
    std::map<std::string, std::string> serverDetails() const;
    void fail();

    float connectionTimer = 0.0f;
    float retryTimer = 0.0f;
};

}  // namespace Network
