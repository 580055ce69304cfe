#pragma once

#include "network/ConnectionState.h"

#include <cstdint>

struct _ENetPeer;

namespace Network {

// The client's first state when it goes through a NAT helper: it asks the
// first helper that answers for access to the game server (the helper then
// introduces the client to the server) and ends.
class NatHelperConnectClientState : public ClientState {
public:
    explicit NatHelperConnectClientState(Client* client) : ClientState(client) {}
    ~NatHelperConnectClientState() override;

    void enter() override;
    void update(float dt) override;
    void exit() override;

    // Opens a connection to the helper at the helper count; false (nothing
    // opened) when its name does not resolve or ENet has no free peer.
    bool connectHelper();
    void onHelperConnected();
    void disconnectHelper();

    _ENetPeer* getHelperPeer() const { return helperPeer; }

    // Seconds a helper has to answer.
    static constexpr float CONNECT_TIME = 2.0f;

private:
    // No helper is left: the connection attempt ends.
    void fail();

    _ENetPeer* helperPeer = nullptr;
    float timer = 0.0f;
    int32_t helperCount = 0;
    bool connected = false;
};

}  // namespace Network
