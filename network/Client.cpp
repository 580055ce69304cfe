/*
 * Runs the client's end of a game connection: an optional NAT helper step, then the connect to the
 * server, each as a ClientState, then plain servicing of the host. The server's Welcome gives a
 * machine id, normally answered with the authentication; its resource setup makes that id final
 * and either joins the game, reloads content or ends the session. World messages are applied only
 * once the id is final. sendFrameState() carries recorded controls and game input the other way.
 * Failures meet in onDisconnected(), which clears both ids and sets terminated, so later packets
 * are ignored.
 */
#include "network/Client.h"

#include "app/Application.h"
#include "app/Call.h"
#include "app/GameMode.h"
#include "app/Networking.h"
#include "app/Packages.h"
#include "app/commands/Command.h"
#include "core/BinaryStream.h"
#include "core/FileUtil.h"
#include "core/Log.h"
#include "core/TextException.h"
#include "definitions/ContentTables.h"
#include "factions/Faction.h"
#include "factions/FactionController.h"
#include "game/facets/GameServices.h"
#include "items/Vehicle.h"
#include "items/VehicleController.h"
#include "network/GameInput.h"
#include "network/Interaction.h"
#include "network/NatHelperConnectClientState.h"
#include "network/ObjectReferences.h"
#include "network/Packet.h"
#include "network/ServerConnectClientState.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterController.h"
#include "world/ObjectRegistry.h"

#include <enet/enet.h>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace Network {

namespace {

// The server and a NAT helper.
const size_t CLIENT_PEER_COUNT = 2;
// Peer indexes a Welcome may give: machine ids 1 to 254.
const int64_t LAST_WELCOME_INDEX = 253;

// A folder the server names must lie inside the content folders: relative,
// no "..", nothing unprintable.
bool isContentFolder(const std::string& path) {
    if (!isContainedPath(path))
        return false;
    // The cast matters: where char is signed, bytes from 0x80 up would be negative and count as
    // below 0x20, refusing names in UTF-8.
    return std::none_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

}  // namespace

Client::Client() {
    payloadLimit = CLIENT_PAYLOAD_LIMIT;
    // Its one peer is its server: a client never drops it for its queue.
    outgoingBudget = 0;
    enetHost = enet_host_create(nullptr, CLIENT_PEER_COUNT, 1, 0, 0);
    if (!enetHost)
        throw TextException("enet_host_create client failed");
    configureEnetHost();
    natHelperState = std::make_unique<NatHelperConnectClientState>(this);
    serverConnectState = std::make_unique<ServerConnectClientState>(this);
}

Client::~Client() {
    // state points to one of the two objects released next, so the active one has to exit while it
    // still exists.
    setState(nullptr);
    natHelperState.reset();
    serverConnectState.reset();
    if (ENetPeer* peer = getServerPeer()) {
        if (peer->state == ENET_PEER_STATE_CONNECTING)
            dropServerPeer();
    }
}

bool Client::isLocalServerAddress(const std::string& address) {
    std::string lower = address;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* prefix : {"0.0", "127.0", "192.168", "10.0", "localhost"}) {
        if (lower.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

bool Client::skipsNatHelper() const {
    if (isLocalServerAddress(settings.server_address))
        return true;
    const Application* application = game ? game->application() : nullptr;
    return application && application->hasArgument("skip_nat_server_usage");
}

void Client::start() {
    if (!hasServerPeer())
        connect();
}

void Client::connect() {
    log("connect");
    // updateState() reads report.ok, so a result left from an earlier attempt must go before a
    // state is entered.
    report.reset();
    if (skipsNatHelper()) {
        log("Skipping nat helper connection");
        setState(serverConnectState.get());
    } else {
        setState(natHelperState.get());
    }
    log("connect done");
}

// The old state exits before the new one is entered, and the done mark is cleared before enter(),
// so a state may finish within it. Null leaves no state active. The pointer does not own; the
// unique_ptr members do.
void Client::setState(ClientState* newState) {
    if (state)
        state->exit();
    state = newState;
    if (state) {
        state->setDone(false);
        state->enter();
    }
}

void Client::updateState(float dt) {
    state->update(dt);
    if (!state->isDone())
        return;
    // Only a successful helper step leads on to the server step. A failed one, or the end of the
    // server step, leaves null, and update() then services the host itself.
    ClientState* next = nullptr;
    if (report.ok && state == natHelperState.get())
        next = serverConnectState.get();
    setState(next);
}

void Client::update(float dt) {
    updateTraffic(dt);
    if (state)
        updateState(dt);
    if (!state)
        service();
    if (hasServerPeer() && connectedTimer > 0.0f)
        connectedTimer -= dt;
}

void Client::adoptServerPeer(ENetPeer* peer) {
    if (hasServerPeer()) {
        log("ERROR, several server peers set");
        fatalError();
    }
    // A slot the server's disconnect freed is taken again.
    peers.clear();
    // traffic runs parallel to peers: entry 0 of both belongs to the server. They are cleared and
    // filled together, as the status texts read both at 0.
    traffic.clear();
    peers.push_back(peer);
    traffic.emplace_back();
    // The slot index, 0.
    peer->data = nullptr;
    lastDisconnectReason = DISCONNECT_NORMAL;
    log("set server peer " + std::to_string(peer->incomingPeerID) + " state: " + std::to_string(int(peer->state)) +
        ", address=" + peerAddressText(peer));
}

void Client::dropServerPeer() {
    if (peers.empty())
        return;
    // A null entry is a slot without a connection. enet_peer_disconnect_now() raises no disconnect
    // event, so the lists are cleared here and onDisconnected() is not reached this way.
    if (ENetPeer* peer = peers[0]) {
        peer->data = nullptr;
        enet_peer_disconnect_now(peer, DISCONNECT_NORMAL);
    }
    peers.clear();
    traffic.clear();
}

void Client::onConnected(int32_t peerIndex) {
    (void)peerIndex;
    if (game)
        game->showHudMessage("Connected to server");
    // handlePacket() clears this when a complete sync arrives. The timer below holds back
    // corrections of our own soldier in handlePeerState().
    firstSnapshotPending = true;
    connectedTimer = CONNECTED_WAIT;
}

// machineId is set only by an accepted resource setup. Where authentication is skipped, the
// Welcome alone is enough.
bool Client::isJoined() const {
    return machineId >= 0 || (settings.skip_authentication && welcomeMachineId >= 0);
}

float Client::getPing() const {
    const ENetPeer* peer = getServerPeer();
    return peer ? float(peer->lastRoundTripTime) / 1000.0f : 0.0f;
}

float Client::getPeerPing(int32_t ofMachineId) const { return ofMachineId == 0 ? getPing() : -1.0f; }

std::string Client::getStatusText(int32_t ofMachineId) const {
    if (ofMachineId != 0 || peers.empty())
        return std::string();
    const ENetPeer* peer = peers[0];
    if (!peer)
        return "Disconnected";
    if (traffic.empty())
        return "ERROR: peer monitor off sync";
    std::ostringstream text;
    text << "Ping " << statusPing(peer->lastRoundTripTime) << ", In " << traffic[0].rateIn / 1000.0f << ", Out "
         << traffic[0].rateOut / 1000.0f;
    return text.str();
}

std::string Client::getTrafficText() const {
    int64_t in = 0;
    int64_t out = 0;
    if (hasServerPeer() && !traffic.empty()) {
        in = int64_t(traffic[0].rateIn / 1000.0f);
        // The cast cuts the fraction off: a rate of 1999 shows as 1.
        out = int64_t(traffic[0].rateOut / 1000.0f);
    }
    return std::to_string(in) + " / " + std::to_string(out);
}

// The fields carry no tags, so their order and widths are part of the protocol. The id sent back
// is the one from the Welcome, which handleWelcome() stores before calling this.
void Client::sendAuthentication() {
    log("sending authentication data for server");
    const UserInitData& user = settings.user;
    Packet packet;
    std::ostream& out = packet.stream;
    writeInt32(out, MESSAGE_AUTHENTICATION);
    writeUnsigned(out, uint32_t(welcomeMachineId));
    writeUnsigned(out, uint32_t(ContentTables::getGameVersion()));
    writeString(out, user.name, true);
    writeString(out, user.digest, true);
    writeUInt64(out, user.platform_id);
    writeUInt8(out, 0);
    writeString(out, user.rid, true);
    sendPacket(packet, 0);
}

// machineId must be set before, as each request carries it. Whatever these calls leave in the
// input's stream goes out with the next sendFrameState().
void Client::joinGame() {
    GameInput* input = game ? game->getGameInput() : nullptr;
    if (!input)
        return;
    input->join(machineId, settings.user, ContentTables::getGameVersion(), false);
    input->respawn(machineId, false);
    input->requestUserStats(machineId, true, false);
    input->requestServerSettings(machineId, false);
}

// Ends the session through onDisconnected(), so the ids are cleared and terminated is set. The
// peer itself is not disconnected here.
void Client::endConnection(const std::string& why) {
    log("WARNING, " + why + ", disconnect");
    onDisconnected(0, DISCONNECT_CONTENT_MISMATCH);
}

void Client::handlePacket(Packet& packet, int32_t peerIndex) {
    (void)peerIndex;
    // What arrives after the connection ended here has no say.
    if (terminated)
        return;
    std::istream& in = packet.stream;
    int32_t type = -1;
    readInt32(in, type, false);
    // This first switch takes the handshake messages and drops unknown types. World messages pass
    // on to the check below it, so the second switch can rely on a final id and a game.
    switch (type) {
    case MESSAGE_WELCOME:
        handleWelcome(in);
        return;
    case MESSAGE_RESOURCE_SETUP:
        handleResourceSetup(in);
        return;
    case MESSAGE_COMPLETE_SYNC:
    case MESSAGE_OBJECT_UPDATE:
    case MESSAGE_CONTROLS:
    case MESSAGE_INTERACTION_STREAMS:
        break;
    default:
        return;
    }
    // The world comes only after an accepted resource setup.
    if (machineId < 0 || !game)
        return;
    switch (type) {
    case MESSAGE_COMPLETE_SYNC:
        log("Complete sync packet received");
        firstSnapshotPending = false;
        if (!game->readCompleteSync(in))
            endConnection("unreadable complete sync");
        break;
    case MESSAGE_OBJECT_UPDATE: {
        int32_t kind = 0;
        bool requested = false;
        readUInt8(in, kind, false);
        readBool(in, requested, false);
        if (in.fail() || !game->readObjectUpdate(in, kind, requested))
            endConnection("unreadable object update");
        break;
    }
    case MESSAGE_CONTROLS:
        if (!handlePeerState(in))
            endConnection("unreadable peer state");
        break;
    default:
        if (!handleInteractionStreams(in))
            endConnection("unreadable interaction streams");
        break;
    }
}

void Client::handleWelcome(std::istream& in) {
    int32_t index = -1;
    readInt32(in, index, false);
    // Computed in 64 bits because the index is still unchecked: the largest int32 plus 1 would
    // overflow. Indexes 0 to 253 become machine ids 1 to 254.
    const int64_t welcomed = int64_t(index) + 1;
    if (in.fail() || index < 0 || index > LAST_WELCOME_INDEX) {
        log("invalid machine id " + std::to_string(welcomed));
        endConnection("invalid welcome");
        return;
    }
    welcomeMachineId = int32_t(welcomed);
    log("Welcome received, our peer index at server = " + std::to_string(index) +
        ", machine id = " + std::to_string(welcomeMachineId));
    if (!settings.skip_authentication)
        sendAuthentication();
}

// Reads the whole message and checks it before touching the game. With a game there are then three
// outcomes: same content and hash joins, same content with another hash ends the session, and
// different content goes to reloadContent().
void Client::handleResourceSetup(std::istream& in) {
    log("Resource setup received");
    std::string mapFolder;
    std::vector<std::string> packages;
    std::string customMapConfig;
    std::vector<uint64_t> items;
    uint32_t lagMode = 0;
    std::string hash;
    uint32_t count = 0;
    readString(in, mapFolder, false);
    readUnsigned(in, count, false);
    // Every name takes at least its length field.
    if (in.fail() || count > SETUP_PACKAGE_LIMIT || std::streamsize(count) * 4 > bytesLeft(in)) {
        endConnection("unreadable resource setup");
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        std::string package;
        readString(in, package, false);
        packages.push_back(package);
    }
    readString(in, customMapConfig, false);
    readUnsigned(in, count, false);
    // An item id takes 8 bytes, so 100 claimed ids need at least 800 bytes left. A false count is
    // refused before the loop runs on it.
    if (in.fail() || count > SETUP_ITEM_LIMIT || std::streamsize(count) * 8 > bytesLeft(in)) {
        endConnection("unreadable resource setup");
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t item = 0;
        readUInt64(in, item, false);
        items.push_back(item);
    }
    readUnsigned(in, lagMode, false);
    readString(in, hash, false);
    if (in.fail()) {
        endConnection("unreadable resource setup");
        return;
    }
    // A server must not steer the loader to any folder.
    const bool contained = isContentFolder(mapFolder) &&
                           std::all_of(packages.begin(), packages.end(), isContentFolder);
    if (!contained) {
        endConnection("resource setup names a folder outside the content");
        return;
    }
    // Only the answer to our own Welcome is taken.
    if (welcomeMachineId < 0) {
        endConnection("resource setup without a welcome");
        return;
    }
    if (game)
        game->reset();
    // The Welcome's id is used up here, so another resource setup needs another Welcome.
    machineId = welcomeMachineId;
    welcomeMachineId = -1;
    if (!game)
        return;
    game->setLagMode(int32_t(lagMode));

    // The server's packages only have to be among ours, in any order, so extra local ones make no
    // difference here. The workshop items must match as a list, order included.
    const std::vector<std::string>& ownPackages = game->getContent().getPackages();
    const bool sameContent =
        mapFolder == game->getContent().getMapResourceLocation() &&
        customMapConfig == game->getContent().getCustomMapConfig() &&
        std::all_of(packages.begin(), packages.end(),
                    [&](const std::string& package) {
                        return std::find(ownPackages.begin(), ownPackages.end(), package) != ownPackages.end();
                    }) &&
        items == game->getContent().getWorkshopItems();
    if (sameContent && hash == contentHash) {
        joinGame();
        game->onClientReady();
        return;
    }
    // The names agree but the hashes don't, so loading the same names again would not help. The
    // session ends instead of going through another reload.
    if (sameContent) {
        log("game resource content mismatch, disconnect; try verifying game files in Steam? remove local hacks?");
        onDisconnected(0, DISCONNECT_CONTENT_MISMATCH);
        return;
    }
    reloadContent(mapFolder, packages, customMapConfig, items);
}

void Client::reloadContent(const std::string& mapFolder, const std::vector<std::string>& packages,
                           const std::string& customMapConfig, const std::vector<uint64_t>& items) {
    for (const std::string& package : packages)
        log("Server overlay enabled: " + package);
    log("Incorrect content package, changing and reconnecting");
    // With the id gone, world messages that still arrive are ignored and sendFrameState() sends
    // nothing.
    machineId = -1;
    std::string missing;
    if (!directoryExists(resolveContentPath(mapFolder, items)))
        missing += "Map " + mapFolder + " not found\n";
    for (const std::string& package : packages) {
        if (!directoryExists(resolveContentPath(PACKAGES_FOLDER + package, items)))
            missing += "Package " + package + " not found\n";
    }
    if (!missing.empty())
        log(missing);
    Application* application = game ? game->application() : nullptr;
    // A reload needs both complete content and an application to ask. Otherwise the session ends
    // below, with the server's full item list, not just what is missing, left in
    // missingContentItems.
    if (missing.empty() && application) {
        log("request reload");
        application->requestModeChange(mapFolder, packages, items, customMapConfig, Application::GAME_KIND_CLIENT,
                                       new Call3<ClientSettings, bool, bool>(&GameMode::startClient, settings, true, true));
        return;
    }
    log("can't reload, disconnect");
    missingContentItems = items;
    onDisconnected(0, DISCONNECT_CONTENT_MISMATCH);
}

// The message holds a count, one server position, the characters, a second count, the vehicles and
// the orders. False makes handlePacket() end the session; a count claimed too high ends at the
// first failed read.
bool Client::handlePeerState(std::istream& in) {
    int32_t characterCount = 0;
    Ogre::Vector3 serverPosition;
    readInt32(in, characterCount, false);
    readVector3(in, serverPosition, false);
    if (in.fail() || characterCount < 0)
        return false;
    for (int32_t i = 0; i < characterCount; ++i) {
        Character* character = nullptr;
        int32_t sequence = 0;
        std::string requests;
        readCharacterRef(in, character, game->getRegistry(), false);
        readUInt8(in, sequence, false);
        readString(in, requests, false);
        if (in.fail())
            return false;
        // The entry's fields have been read by now, so an unknown soldier is skipped without
        // losing the place in the stream.
        if (!character || requests.empty())
            continue;
        CharacterController* controller = character->getController();
        if (game->isLocalUserCharacter(character) && (controller->isApplying() || controller->isRecording())) {
            // Our own soldier runs ahead of the server; its answer only
            // corrects it once the connection has settled.
            if (connectedTimer < 0.0f)
                character->reconcileWithServer(serverPosition, sequence);
            continue;
        }
        // A stream of its own keeps the decoder within this entry: whatever it leaves unread can't
        // shift the next one.
        std::istringstream requestStream(requests);
        controller->decode(requestStream);
    }
    int32_t vehicleCount = 0;
    readInt32(in, vehicleCount, false);
    if (in.fail() || vehicleCount < 0)
        return false;
    for (int32_t i = 0; i < vehicleCount; ++i) {
        Vehicle* vehicle = nullptr;
        std::string requests;
        readVehicleRef(in, vehicle, game->getRegistry(), false);
        readString(in, requests, false);
        if (in.fail())
            return false;
        if (!vehicle || requests.empty())
            continue;
        std::istringstream requestStream(requests);
        vehicle->getController()->decode(requestStream);
    }
    std::string orders;
    readString(in, orders, false);
    if (in.fail())
        return false;
    if (!orders.empty()) {
        // The message names no faction for the orders. They go to the local player's, and are
        // dropped when it has no controller.
        Faction* faction = game->getRegistry().getFaction(game->getPlayerFactionId());
        if (FactionController* controller = faction ? faction->getController() : nullptr) {
            std::istringstream orderStream(orders);
            controller->replay(orderStream);
        }
    }
    return true;
}

// Applies the event blocks in order and stops at the first bad one. If an event ends the session
// it returns true, since false would make handlePacket() end it a second time.
bool Client::handleInteractionStreams(std::istream& in) {
    int32_t count = 0;
    readInt32(in, count, false);
    if (in.fail() || count < 0)
        return false;
    Interaction* interaction = game->getRegistry().getInteraction();
    for (int32_t i = 0; i < count; ++i) {
        std::string events;
        readString(in, events, false);
        if (in.fail())
            return false;
        if (events.empty() || !interaction)
            continue;
        std::istringstream eventStream(events);
        if (!interaction->applyEvents(eventStream))
            return false;
        // An event may have ended the session.
        if (terminated || machineId < 0)
            return true;
    }
    return true;
}

// Sends at most two packets a call: recorded controls, then game input. Each stream is emptied
// afterwards, else the next frame would send its contents again.
void Client::sendFrameState() {
    if (machineId < 0 || !game)
        return;
    if (Character* character = game->getPlayerCharacter()) {
        CharacterController* controller = character->getController();
        Vehicle* vehicle = character->getVehicle();
        VehicleController* vehicleController = vehicle ? vehicle->getController() : nullptr;
        // The flag turns the release into a single event: it is cleared while controls are applied
        // and set once the neutral ones are recorded, so idle frames add nothing.
        if (controller->isApplying()) {
            neutralControlsRecorded = false;
        } else if (!neutralControlsRecorded) {
            // A player who stops steering leaves the soldier released on
            // the server, once.
            controller->neutraliseControls();
            if (vehicleController)
                vehicleController->sendNeutralSteer();
            neutralControlsRecorded = true;
        }
        // The text is taken only after the neutral controls are recorded, so the release goes out
        // in this same frame.
        const std::string requests = controller->getRecordStream().str();
        const std::string vehicleRequests = vehicleController ? vehicleController->getRecordStream().str() : std::string();
        if (!requests.empty() || !vehicleRequests.empty()) {
            Packet packet;
            std::ostream& out = packet.stream;
            writeInt32(out, MESSAGE_CONTROLS);
            // Each count is 0 or 1 and is written even when nothing follows, because the reader
            // needs it to find the next part.
            writeInt32(out, requests.empty() ? 0 : 1);
            if (!requests.empty()) {
                writeCharacterRef(out, character);
                writeUInt8(out, controller->getInputSequence());
                writeVector3(out, character->getPosition());
                writeVector3(out, character->getPreviousPosition());
                writeString(out, requests, true);
            }
            writeInt32(out, vehicleRequests.empty() ? 0 : 1);
            if (!vehicleRequests.empty()) {
                writeVehicleRef(out, vehicle);
                writeString(out, vehicleRequests, true);
            }
            sendPacket(packet, 0);
        }
        controller->clearRecording();
        if (vehicleController)
            vehicleController->clearRecordStream();
    }
    GameInput* input = game->getGameInput();
    // This part needs no soldier, so a join or respawn request can go out before the player has
    // one.
    if (input && !input->getStream().str().empty()) {
        Packet packet;
        writeInt32(packet.stream, MESSAGE_GAME_INPUT_STREAM);
        writeString(packet.stream, input->getStream().str(), true);
        sendPacket(packet, 0);
        input->clearStream();
    }
}

// Also called for failures found on this side, with the content mismatch reason. Only a kick and a
// normal end show a HUD message; other reasons are just logged and stored.
void Client::onDisconnected(int32_t peerIndex, uint32_t reason) {
    (void)peerIndex;
    log("onDisconnected, reason=" + std::to_string(reason));
    if (game && reason == DISCONNECT_KICKED)
        game->showHudMessage("Disconnected from server - kicked from server");
    else if (game && reason == DISCONNECT_NORMAL)
        game->showHudMessage("Disconnected from server");
    machineId = -1;
    welcomeMachineId = -1;
    terminated = true;
    lastDisconnectReason = reason;
}

}  // namespace Network
