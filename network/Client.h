#pragma once

#include "app/ClientSettings.h"
#include "network/ConnectionReport.h"
#include "network/Host.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace Network {

class ClientState;
class NatHelperConnectClientState;
class ServerConnectClientState;

// The game client's ENet end: it reaches a server directly or through a
// NAT helper, with one peer slot, the server's; answers the Welcome with its
// credentials, matches the server's content, joins, then sends the player's
// controls and game input and mirrors what the server sends. The server's
// bytes are not trusted: a message that cannot be read ends the connection
// here, never the program.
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
    // The player's controls (message 2) and game input (message 4), once
    // joined.
    void sendFrameState() override;
    float getPing() const override;
    // -1 for every machine but the server's own, 0.
    float getPeerPing(int32_t machineId) const override;
    std::string getStatusText(int32_t machineId) const override;
    std::string getTrafficText() const override;
    bool isTerminated() const override { return terminated; }
    void handlePacket(Packet& packet, int32_t peerIndex) override;
    void onConnected(int32_t peerIndex) override;
    void onDisconnected(int32_t peerIndex, uint32_t reason) override;
    // Message 6 with the machine id from the Welcome and the player's
    // credentials.
    void sendAuthentication();
    // The join, respawn and requests of statistics and settings, as game
    // input of the own machine.
    void joinGame();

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
    bool isFirstSnapshotPending() const { return firstSnapshotPending; }
    int32_t getWelcomeMachineId() const { return welcomeMachineId; }
    // The server's content items when its content could not be loaded.
    const std::vector<uint64_t>& getMissingContentItems() const { return missingContentItems; }
    // True once the server may be told about the player: the resource setup
    // was taken, or, for a client that never authenticates, the Welcome came.
    bool isJoined() const;

    // Addresses starting, in any case, with "0.0", "127.0", "192.168",
    // "10.0" or "localhost".
    static bool isLocalServerAddress(const std::string& address);
    static constexpr float CONNECTED_WAIT = 3.0f;
    // The most packages and content items a resource setup may name.
    static constexpr uint32_t SETUP_PACKAGE_LIMIT = 256;
    static constexpr uint32_t SETUP_ITEM_LIMIT = 4096;

private:
    void handleWelcome(std::istream& in);
    void handleResourceSetup(std::istream& in);
    // False when the message cannot be read.
    bool handlePeerState(std::istream& in);
    bool handleInteractionStreams(std::istream& in);
    // The server cannot load our content or sent what cannot be read: the
    // connection ends here with the content mismatch reason.
    void endConnection(const std::string& why);
    // The server's content is missing here: reload with it, or give up.
    void reloadContent(const std::string& mapFolder, const std::vector<std::string>& packages,
                       const std::string& customMapConfig, const std::vector<uint64_t>& items);

    float connectedTimer = 0.0f;
    ClientSettings settings;
    bool firstSnapshotPending = true;
    bool neutralControlsRecorded = false;
    int32_t welcomeMachineId = -1;
    bool terminated = false;
    std::vector<uint64_t> missingContentItems;
    std::unique_ptr<NatHelperConnectClientState> natHelperState;
    std::unique_ptr<ServerConnectClientState> serverConnectState;
    ClientState* state = nullptr;
    ConnectionReport report;
};

}  // namespace Network
