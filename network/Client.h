#pragma once

#include "app/ClientSettings.h"
#include "network/ConnectionReport.h"
#include "network/Host.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Network {

class ClientState;
class NatHelperConnectClientState;
class ServerConnectClientState;

// The game client's ENet end: it reaches a server directly or through a
// NAT helper, with one peer slot, the server's. What it does with the
// server's messages once connected is not built yet.
class Client : public Host {
public:
    // Throws TextException "enet_host_create client failed" when no host can
    // be made.
    Client();
    ~Client() override;

    void setSettings(const ClientSettings& newSettings) { settings = newSettings; }
    const ClientSettings& getSettings() const { return settings; }

    // Connects unless a server peer exists.
    void start() override;
    // Runs the NAT helper state, or the server connect state at once for a
    // local server or with skip_nat_server_usage.
    void connect();
    void update(float dt) override;
    bool isTerminated() const override { return terminated; }
    void onConnected(int32_t peerIndex) override;
    void onDisconnected(int32_t peerIndex, uint32_t reason) override;

    // The server connect state's connection becomes slot 0.
    void adoptServerPeer(_ENetPeer* peer);
    // Disconnects the server peer at once and removes its slot.
    void dropServerPeer();
    bool hasServerPeer() const { return !peers.empty() && peers[0]; }
    _ENetPeer* getServerPeer() const { return peers.empty() ? nullptr : peers[0]; }
    // True when the server is local or the command line skips the helper.
    bool skipsNatHelper() const;

    void setState(ClientState* newState);
    // Updates the current state; a finished one is followed by the next
    // when its report is ok.
    void updateState(float dt);
    ClientState* getState() const { return state; }
    NatHelperConnectClientState* getNatHelperState() const { return natHelperState.get(); }
    ServerConnectClientState* getServerConnectState() const { return serverConnectState.get(); }
    ConnectionReport& getReport() { return report; }
    const ConnectionReport& getReport() const { return report; }
    // Seconds left in which the local soldier is not reconciled with the
    // server's position.
    float getConnectedTimer() const { return connectedTimer; }

    // Addresses starting, in any case, with "0.0", "127.0", "192.168",
    // "10.0" or "localhost".
    static bool isLocalServerAddress(const std::string& address);
    static constexpr float CONNECTED_WAIT = 3.0f;

private:
    float connectedTimer = 0.0f;
    ClientSettings settings;
    bool firstSnapshotPending = true;
    int32_t welcomeMachineId = -1;
    bool terminated = false;
    std::unique_ptr<NatHelperConnectClientState> natHelperState;
    std::unique_ptr<ServerConnectClientState> serverConnectState;
    ClientState* state = nullptr;
    ConnectionReport report;
};

}  // namespace Network
