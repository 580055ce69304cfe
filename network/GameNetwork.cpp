#include "game/Game.h"

#include "network/Host.h"

// The game's side of the network session: the player records per machine.

void Game::setUserInitData(int32_t machineId, const UserInitData& data) {
    if (machineId < 0) {
        return;
    }
    if (size_t(machineId) >= userInitData.size()) {
        userInitData.resize(size_t(machineId) + 1);
    }
    userInitData[size_t(machineId)] = data;
}

void Game::setNetworkHost(Network::Host* host) {
    if (host != networkHost) {
        delete networkHost;
    }
    networkHost = host;
}

// The world snapshot and the per-client object updates come with the
// replication of the world: an empty snapshot, and no update to send.
void Game::writeCompleteSync(std::ostream&) {}

bool Game::writeObjectUpdate(std::ostream&, int32_t, int32_t) { return false; }
