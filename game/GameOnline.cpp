#include "game/Game.h"

#include "ai/AiSystem.h"
#include "core/Log.h"
#include "core/TextException.h"
#include "network/Server.h"
#include "progression/ProfileManager.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// About five seconds of 16 ms rounds for a NAT helper to answer.
const int32_t SERVER_WAIT_ROUNDS = 313;
const float SERVER_WAIT_STEP = 0.016f;

void sleepOneRound() { std::this_thread::sleep_for(std::chrono::milliseconds(16)); }

}  // namespace

void Game::startServer(const ServerSettings& settings, bool wait, bool skipNatServer) {
    log("start server");
    setPaused(false);
    serverSettings = settings;
    Network::Server* server = nullptr;
    try {
        server = new Network::Server(serverSettings.server_port, std::max<int32_t>(serverSettings.max_players, 0),
                                     skipNatServer);
    } catch (const TextException& exception) {
        // A busy port is the operator's to fix; the battle goes on offline.
        log(std::string("ERROR, ") + exception.what());
        return;
    }
    // The server's readiness registers it in the server list, which asks
    // whether this game is a server: the host is stored first.
    networkHost = server;
    server->init(this);
    if (serverSettings.persistency == 0) {
        clearUserProfiles();
    }
    if (!wait) {
        return;
    }
    for (int32_t round = 0; round < SERVER_WAIT_ROUNDS; ++round) {
        server->update(SERVER_WAIT_STEP);
        const Network::ConnectionReport& report = server->getReport();
        sleepOneRound();
        if (report.ok && report.text == "success") {
            return;
        }
    }
    stopOnline(false);
}

void Game::onServerCreated() {
    log("server ready");
    registerInServerList();
    updateServerListEntry();
    showHudMessage("Server created");
}

void Game::stopOnline(bool) {
    if (!networkHost) {
        return;
    }
    const bool wasServer = isServer();
    delete networkHost;
    networkHost = nullptr;
    if (wasServer) {
        log("stopping server");
        // Withdraws the server list entry; its worker ends with it.
        destroyServerListClient();
        profileManager->waitForProfileServerTasks();
        profileManager->destroyProfileServer();
        // Back to a local battle: the server's own AI drives its soldiers.
        if (aiSystem)
            aiSystem->setEnabled(true);
    } else {
        clientReconnectDelay = 2.0f;
    }
    showHudMessage("Online terminated");
    slaveMode = false;
    if (wasServer && serverSettings.persistency == 0) {
        clearUserProfiles();
    }
}

bool Game::isServer() const { return dynamic_cast<Network::Server*>(networkHost) != nullptr; }

bool Game::isClient() const { return false; }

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
