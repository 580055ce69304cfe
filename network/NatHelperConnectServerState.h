#pragma once

#include "network/ConnectionState.h"

namespace Network {

// The server's state while it uses a NAT helper to reach clients behind
// NAT. Until the helper protocol is built it behaves as when no helper
// answers: it reports "success" on entry and is done, and the server goes on
// without a helper.
class NatHelperConnectServerState : public ServerState {
public:
    explicit NatHelperConnectServerState(Server* server) : ServerState(server) {}

    void enter() override;
};

}  // namespace Network
