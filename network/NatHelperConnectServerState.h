#pragma once

#include "network/ConnectionState.h"

#include <cstdint>
#include <map>

struct _ENetPeer;

namespace Network {

class Packet;

// The server's state while it uses a NAT helper to reach clients behind
// NAT: it registers with the first helper that answers, keeps the
// registration alive, learns its public port and opens connections towards
// the clients the helper introduces (punch-through), retrying each a few
// times. It stays active for the life of the server unless no helper
// answers; then the server goes on without one.
class NatHelperConnectServerState : public ServerState {
public:
    explicit NatHelperConnectServerState(Server* server);
    // Disconnects the helper and every punch-through peer at once.
    ~NatHelperConnectServerState() override;

    void enter() override;
    void update(float dt) override;
    void exit() override;
    bool offerEvent(_ENetEvent& event) override;

    // Every field as at construction.
    void reset();
    // Messages 13 and 14 from the helper.
    void handlePacket(Packet& packet);
    // Opens a connection to the helper at the current index; false (nothing
    // opened) when its name does not resolve or ENet has no free peer.
    bool connectHelper();
    void disconnectHelper();
    void onHelperConnected();
    void sendKeepAlive();
    void addPunchPeer(_ENetPeer* peer, int32_t retries);
    void removePunchPeer(_ENetPeer* peer);
    // Disconnects and forgets every punch-through peer at the address.
    void removePunchPeersAt(uint32_t address, uint16_t port);
    bool hasPunchPeerAt(uint32_t address, uint16_t port) const;

    _ENetPeer* getHelperPeer() const { return helperPeer; }
    bool isRegistered() const { return registered; }
    size_t countPunchPeers() const { return punchPeers.size(); }

    // Seconds a helper has to answer.
    static constexpr float CONNECT_TIME = 2.0f;
    static constexpr float KEEP_ALIVE_PERIOD = 30.0f;
    // Seconds each punch-through attempt lasts.
    static constexpr float PUNCH_ATTEMPT_TIME = 2.5f;
    // Attempts after the first towards an introduced client.
    static constexpr int32_t PUNCH_RETRIES = 5;

private:
    struct PunchEntry {
        float timer;
        int32_t retries;
    };

    // No helper is left: the server goes on without one.
    void giveUp();
    void logPunchPeers() const;
    // An ENet connection with one channel; null when ENet has no free peer.
    _ENetPeer* connectTo(uint32_t address, uint16_t port) const;

    float connectTimer = 0.0f;
    float keepAliveTimer = 0.0f;
    int32_t helperIndex = -1;
    _ENetPeer* helperPeer = nullptr;
    bool registered = false;
    std::map<_ENetPeer*, PunchEntry> punchPeers;
};

}  // namespace Network
