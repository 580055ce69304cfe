#include "game/Game.h"

#include "network/Host.h"

// The game's side of the network session.

void Game::setNetworkHost(Network::Host* host) {
    if (host != networkHost) {
        delete networkHost;
    }
    networkHost = host;
}

// The world snapshot and the per-client object updates come with the
// replication of the world: an empty snapshot, and no update to send or read.
void Game::writeCompleteSync(std::ostream&) {}

bool Game::writeObjectUpdate(std::ostream&, int32_t, int32_t) { return false; }

bool Game::readCompleteSync(std::istream&) { return true; }

bool Game::readObjectUpdate(std::istream&, int32_t, bool) { return true; }
