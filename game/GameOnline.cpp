#include "game/Game.h"

#include "network/Host.h"

// The network server and client are created here once the networking layer
// exists; until then the game stays offline and keeps the settings it was
// given.

void Game::startServer(const ServerSettings& settings, bool wait, bool skipNatServer) {
    (void)wait;
    (void)skipNatServer;
    serverSettings = settings;
}

void Game::startClient(const ClientSettings& settings, bool wait, bool delay) {
    (void)wait;
    (void)delay;
    clientSettings = settings;
}

void Game::kickClient(int32_t machineId, const std::string& message) {
    if (networkHost && machineId > 0)
        networkHost->kick(machineId, message);
}

void Game::resyncAll() {
    if (networkHost)
        networkHost->sendCompleteSync();
}

void Game::flushInteractionEvents() {
    if (networkHost)
        networkHost->sendInteractionStreams();
}
