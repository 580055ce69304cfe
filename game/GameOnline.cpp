/*
 * Moves a game between local play, hosting and joining, built around the networkHost pointer.
 * Starting a server or client stores the new host there and sets the applying and recording flags
 * of the controllers, the interaction and the game input to suit the role. stopOnline deletes the
 * host and, after a server, returns to the offline modes and cuts the user lists back to user 0.
 * The role is read from the host's dynamic type, so code that needs it has to ask before the host
 * is deleted. The small getters at the end forward to the host or give a neutral answer without
 * one.
 */
#include "game/Game.h"

#include "ai/AiSystem.h"
#include "app/AppData.h"
#include "app/Application.h"
#include "app/ApplicationMode.h"
#include "app/ShellHelpers.h"
#include "app/headless/VisualHudInterface.h"
#include "core/Log.h"
#include "core/TextException.h"
#include "factions/Faction.h"
#include "factions/FactionController.h"
#include "items/Vehicle.h"
#include "network/GameInput.h"
#include "network/Interaction.h"
#include "network/Client.h"
#include "network/Server.h"
#include "progression/OnlineServices.h"
#include "progression/ProfileManager.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterController.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// About five seconds of 16 ms rounds for a NAT helper to answer.
const int32_t SERVER_WAIT_ROUNDS = 313;
// The simulated time of one round, matching the real 16 ms sleep. The server's 313 rounds add up
// to 313 * 0.016 = 5.008 seconds; the client's waiting loop uses the same step.
const float SERVER_WAIT_STEP = 0.016f;
// Spent in fixed steps and not by the clock: 30 / 0.016 is about 1875 rounds, and the time the
// updates themselves take comes on top.
const float CLIENT_WAIT_SECONDS = 30.0f;
// A stopped client waits this long before the next one connects.
const float CLIENT_RECONNECT_DELAY = 2.0f;

void sleepOneRound() { std::this_thread::sleep_for(std::chrono::milliseconds(16)); }

}  // namespace

// Creates the server, stores it and switches the modes. With wait set, it then drives the server's
// updates itself until the report is ok and reads "success", and stops the server again if that
// does not come in time. Without wait it returns at once and the caller's own updates have to
// carry the server on.
void Game::startServer(const ServerSettings& settings, bool wait, bool skipNatServer) {
    log("start server");
    setPaused(false);
    serverSettings = settings;
    serverStartFault.clear();
    Network::Server* server = nullptr;
    try {
        // A negative player limit is raised to 0 before the server sees it.
        server = new Network::Server(serverSettings.server_port, std::max<int32_t>(serverSettings.max_players, 0),
                                     skipNatServer);
    } catch (const Network::ServerStartError& error) {
        // A busy port is the operator's to fix; the battle goes on offline.
        log(std::string("ERROR, ") + error.what());
        // Kept so that the reason can be shown after the return. networkHost and the controller
        // modes have not been touched yet, so the game stays in the mode it was in.
        serverStartFault = error.getReason();
        return;
    } catch (const TextException& exception) {
        log(std::string("ERROR, ") + exception.what());
        serverStartFault = exception.getMessage();
        return;
    }
    OnlineServiceAddresses addresses;
    if (application() && application()->appData())
        addresses = readOnlineServiceAddresses(application()->appData()->path(AppData::CONFIG_FILE));
    server->setNatHelperHosts(addresses.natHelperHosts);
    // The server's readiness registers it in the server list, which asks
    // whether this game is a server: the host is stored first.
    networkHost = server;
    server->init(this);
    if (serverSettings.hasRealm())
        profileManager->startProfileServer(addresses.defaultProfileServerUrl);
    switchOnlineModes(true);
    // With persistency 0 profiles do not outlive a session: the stored files are removed here at
    // the start and once more in stopOnline.
    if (serverSettings.persistency == 0) {
        clearUserProfiles();
    }
    if (!wait) {
        return;
    }
    // This loop holds the calling thread, so the server has to be updated from here or its report
    // could not advance.
    for (int32_t round = 0; round < SERVER_WAIT_ROUNDS; ++round) {
        server->update(SERVER_WAIT_STEP);
        const Network::ConnectionReport& report = server->getReport();
        sleepOneRound();
        if (report.ok && report.text == "success") {
            return;
        }
    }
    // All rounds passed without success. The host is removed and the offline modes come back; this
    // path writes nothing to serverStartFault.
    stopOnline(false);
}

// Sets the modes for a game that decides its own outcome, as a server or offline. Controls are
// applied in both cases; the argument decides whether the controllers and the interaction are
// recorded as well. Game input is applied and not recorded either way.
void Game::switchOnlineModes(bool server) {
    setCharacterControllerModes(true, server);
    setVehicleControllerModes(true, server);
    setFactionControllerModes(true, server);
    if (objectRegistry->getInteraction()) {
        objectRegistry->getInteraction()->setApplying(true);
        objectRegistry->getInteraction()->setRecording(server);
    }
    if (gameInput) {
        gameInput->setApplying(true);
        gameInput->setRecording(false);
    }
    // A server leaves the AI as it is; going offline switches it back on.
    if (!server && objectRegistry->getAiSystem())
        objectRegistry->getAiSystem()->setEnabled(true);
    slaveMode = false;
}

// Sets the modes for a game that follows a server. Character controls are both applied and
// recorded, vehicle controls and game input are recorded but not applied here, and factions and
// the interaction do neither. The AI is off, and slaveMode tells other code, such as
// setUserCharacter, to leave decisions to the server.
void Game::switchClientModes() {
    setCharacterControllerModes(true, true);
    setVehicleControllerModes(false, true);
    setFactionControllerModes(false, false);
    if (objectRegistry->getInteraction()) {
        objectRegistry->getInteraction()->setApplying(false);
        objectRegistry->getInteraction()->setRecording(false);
    }
    if (gameInput) {
        gameInput->setApplying(false);
        gameInput->setRecording(true);
    }
    if (objectRegistry->getAiSystem())
        objectRegistry->getAiSystem()->setEnabled(false);
    slaveMode = true;
}

void Game::onClientReady() {
    if (hud)
        hud->refresh();
}

// Stores the two flags in the game and pushes them to the existing characters. These are gathered
// from three places: the registry's list, its pools of removed characters and the lists of the
// world blocks. A character found in more than one place simply gets the same values again.
void Game::setCharacterControllerModes(bool applying, bool recording) {
    applyCharacterControls = applying;
    recordCharacterControls = recording;
    auto set = [applying, recording](Character* character) {
        if (character && character->getController()) {
            character->getController()->setApplying(applying);
            character->getController()->setRecording(recording);
        }
    };
    for (Character* character : objectRegistry->getCharacters())
        set(character);
    for (const auto& pool : objectRegistry->getRemovedCharacters()) {
        for (Character* character : pool.second)
            set(character);
    }
    for (WorldBlock* block : blockGrid->getWorldBlocks()) {
        for (Character* character : block->getCharacters())
            set(character);
    }
}

// Works like the character version, but from one list. Each listed vehicle must exist and have a
// controller, since both are used without a test.
void Game::setVehicleControllerModes(bool applying, bool recording) {
    applyVehicleControls = applying;
    recordVehicleControls = recording;
    for (Vehicle* vehicle : objectRegistry->getVehicles()) {
        vehicle->getController()->setApplying(applying);
        vehicle->getController()->setRecording(recording);
    }
}

// Unlike the character and vehicle flags, these are not stored in the game but only pushed to the
// controllers that exist now. Entries without a faction or a controller are passed over.
void Game::setFactionControllerModes(bool applying, bool recording) {
    for (const auto& entry : objectRegistry->getFactions()) {
        FactionController* controller = entry.second ? entry.second->getController() : nullptr;
        if (controller) {
            controller->setApplying(applying);
            controller->setRecording(recording);
        }
    }
}

void Game::onServerCreated() {
    log("server ready");
    registerInServerList();
    updateServerListEntry();
    showHudMessage("Server created");
}

// Does nothing without a host, so a second call is harmless. The argument has no effect. A
// server's end saves the users, deletes the host, closes the profile server and restores the
// offline modes; a client's end sets the reconnect delay and neutralises the soldiers' controls.
void Game::stopOnline(bool) {
    if (!networkHost) {
        return;
    }
    // Read before the delete: isServer looks at networkHost, which is null afterwards, while the
    // rest of the method still branches on the old role.
    const bool wasServer = isServer();
    // Deleting the host drops its players without telling the game: those
    // still connected, and those whose leave came but is not yet handled,
    // are saved here as their leave would save them.
    if (wasServer)
        saveUserProfiles();
    delete networkHost;
    networkHost = nullptr;
    if (wasServer) {
        log("stopping server");
        // Tasks still running for the profile server are waited for before it is destroyed.
        profileManager->waitForProfileServerTasks();
        profileManager->destroyProfileServer();
        // Back to a local battle: the server's own AI drives its soldiers.
        if (objectRegistry->getAiSystem())
            objectRegistry->getAiSystem()->setEnabled(true);
    } else {
        // The time is not spent here: startClient sleeps it when it is called with delay set.
        clientReconnectDelay = CLIENT_RECONNECT_DELAY;
    }
    showHudMessage("Online terminated");
    slaveMode = false;
    if (wasServer) {
        switchOnlineModes(false);
        if (serverSettings.persistency == 0) {
            clearUserProfiles();
        }
        // User 0 keeps its slot. The others are released before the lists shrink, because
        // setUserCharacter ignores an id past the end. With four users, ids 1, 2 and 3 are
        // released and the lists are then cut to one entry.
        for (size_t id = 1; id < userCharacters.size(); ++id)
            setUserCharacter(int32_t(id), nullptr);
        if (userInitData.empty())
            userInitData.emplace_back(false);
        userCharacters.resize(1, nullptr);
        userInitData.resize(1);
        // The erase calls below start at begin() + 1, which needs at least one element, so an
        // empty list first gets a record for user 0.
        if (userStats.empty())
            userStats.emplace_back(0, true, this);
        if (userMatchStats.empty())
            userMatchStats.emplace_back(0, false, this);
        userStats.erase(userStats.begin() + 1, userStats.end());
        userMatchStats.erase(userMatchStats.begin() + 1, userMatchStats.end());
    } else {
        // No soldier keeps running on the last input the server sent.
        for (Character* character : objectRegistry->getCharacters()) {
            if (character->getController())
                character->getController()->neutraliseControls();
        }
    }
    // Withdraws the server list entry; its worker ends with it.
    destroyServerListClient();
    if (application() && application()->gameKind() == 3)
        paused = true;
}

bool Game::isServer() const { return dynamic_cast<Network::Server*>(networkHost) != nullptr; }

bool Game::isClient() const { return dynamic_cast<Network::Client*>(networkHost) != nullptr; }

// Replaces a running client with a new one; any other host is left running and ends the call. With
// wait set, it updates the client until it has joined, is refused or runs out of time. Attempts
// that fail without a refusal are repeated with a new client.
void Game::startClient(const ClientSettings& settings, bool wait, bool delay) {
    log("start client");
    if (debugMode)
        return;
    if (isClient())
        stopOnline(false);
    if (delay && clientReconnectDelay > 0.0f)
        sleepSeconds(clientReconnectDelay);
    // Uses the delay up. A later start sleeps again only if a client has been stopped in between,
    // which sets it back to 2 seconds.
    clientReconnectDelay = -1.0f;
    setPaused(false);
    if (networkHost)
        return;
    clientSettings = settings;
    // Keeps the user name on one line: "ab\ncd" becomes "ab cd". Only the stored copy changes, not
    // the caller's settings.
    std::replace(clientSettings.user.name.begin(), clientSettings.user.name.end(), '\n', ' ');
    Network::Client* client = createClient();
    if (!client)
        return;
    // Done once for all attempts: the retries below exchange the client but keep these modes.
    switchClientModes();
    client->start();
    if (!wait)
        return;
    float budget = CLIENT_WAIT_SECONDS;
    for (;;) {
        reportLoadingProgress(this, "connecting", -1.0f);
        client->update(SERVER_WAIT_STEP);
        bool ended = client->isTerminated();
        bool stop = false;
        // A client that has not joined and whose report is no longer ok counts as ended, even if
        // it has not terminated itself.
        if (!ended && !client->isJoined() && !client->getReport().ok) {
            log("stopping connecting to a server");
            ended = true;
        }
        if (ended) {
            // A reason other than 0 is taken as a refusal, which a new attempt would not change,
            // so the loop stops instead of retrying.
            if (client->getLastDisconnectReason() != 0) {
                stop = true;
            } else {
                // The attempt failed without a refusal: a fresh client tries
                // again while the time lasts.
                setNetworkHost(nullptr);
                client = createClient();
                if (!client)
                    stop = true;
                else
                    client->start();
            }
        }
        sleepOneRound();
        budget -= SERVER_WAIT_STEP;
        if (budget < 0.0f)
            stop = true;
        // Tested before stop, so a join in the very last round still counts. The pointer is null
        // here when a retry could not create a client.
        if (client && client->isJoined())
            return;
        if (stop) {
            stopOnline(false);
            return;
        }
    }
}

// Returns the new client and also makes it the networkHost. If construction throws, it returns
// null and leaves networkHost as it was. The caller still has to call start.
Network::Client* Game::createClient() {
    Network::Client* client = nullptr;
    try {
        client = new Network::Client();
    } catch (const TextException& exception) {
        log(std::string("ERROR, ") + exception.what());
        return nullptr;
    }
    client->init(this);
    client->setSettings(clientSettings);
    networkHost = client;
    return client;
}

float Game::getPing() const { return networkHost ? networkHost->getPing() : 0.0f; }

// Answers -1 without a host, while getPing answers 0 in the same case.
float Game::getPeerPing(int32_t machineId) const { return networkHost ? networkHost->getPeerPing(machineId) : -1.0f; }

// 0 stands for no reason, which startClient reads as a failure worth retrying.
uint32_t Game::getLastDisconnectReason() const {
    return networkHost ? networkHost->getLastDisconnectReason() : 0;
}

std::string Game::getHostStatusText(int32_t machineId) const {
    return networkHost ? networkHost->getStatusText(machineId) : std::string();
}

// Without a host both outputs keep what the caller put in them, so they should be set beforehand.
void Game::getPeerAddress(int32_t machineId, std::string& address, int32_t& port) const {
    if (networkHost)
        networkHost->getPeerAddress(machineId, address, port);
}

// Ids of 0 and below are ignored; 0 is also the local machine's id when there is no host.
void Game::kickClient(int32_t machineId, const std::string& message) {
    if (networkHost && machineId > 0)
        networkHost->kick(machineId, message);
}

void Game::resyncAll() {
    if (networkHost)
        networkHost->sendCompleteSync();
}

void Game::flushInteractionEvents() {
    if (!networkHost)
        return;
    networkHost->sendInteractionStreams();
    // Packets otherwise leave at the end of the update; the callers stop the
    // server before another one runs.
    networkHost->flush();
}
