#include "game/Game.h"

#include "network/Host.h"

// The game's side of the network session.

void Game::setNetworkHost(Network::Host* host) {
    if (host != networkHost) {
        delete networkHost;
    }
    networkHost = host;
}
