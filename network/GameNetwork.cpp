#include "game/Game.h"

#include "network/Host.h"

// The game's side of the network session. Without a network session the
// game is neither server nor client; the player records are kept as given.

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

bool Game::isServer() const { return false; }
bool Game::isClient() const { return false; }
