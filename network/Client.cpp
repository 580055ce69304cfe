#include "network/Client.h"

#include "app/Application.h"
#include "core/Log.h"
#include "core/TextException.h"
#include "game/Game.h"
#include "network/NatHelperConnectClientState.h"
#include "network/Networking.h"
#include "network/Packet.h"
#include "network/ServerConnectClientState.h"

#include <enet/enet.h>

#include <algorithm>
#include <cctype>

namespace Network {

namespace {

// The server and a NAT helper.
const size_t CLIENT_PEER_COUNT = 2;

}  // namespace

Client::Client() {
    payloadLimit = CLIENT_PAYLOAD_LIMIT;
    enetHost = enet_host_create(nullptr, CLIENT_PEER_COUNT, 1, 0, 0);
    if (!enetHost)
        throw TextException("enet_host_create client failed");
    configureEnetHost();
    natHelperState = std::make_unique<NatHelperConnectClientState>(this);
    serverConnectState = std::make_unique<ServerConnectClientState>(this);
}

Client::~Client() {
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
    report.reset();
    if (skipsNatHelper()) {
        log("Skipping nat helper connection");
        setState(serverConnectState.get());
    } else {
        setState(natHelperState.get());
    }
    log("connect done");
}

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
    firstSnapshotPending = true;
    connectedTimer = CONNECTED_WAIT;
}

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
