#include "network/NatHelperConnectServerState.h"

#include "network/Server.h"

namespace Network {

void NatHelperConnectServerState::enter() {
    report("success", {}, true);
    done = true;
}

}  // namespace Network
