#pragma once

#include "network/Server.h"

#include <enet/enet.h>

#include <cstddef>

namespace TestSupport {

// Real ENet peer records of a host that never connects anywhere: a server
// can hold them in its slots without a network. Sending to them queues
// nothing.
class FakePeers {
public:
    explicit FakePeers(size_t count) : host(enet_host_create(nullptr, count, 1, 0, 0)) {}
    ~FakePeers() { enet_host_destroy(host); }
    FakePeers(const FakePeers&) = delete;
    FakePeers& operator=(const FakePeers&) = delete;

    ENetPeer* operator[](size_t index) const { return &host->peers[index]; }

private:
    ENetHost* host;
};

// A server on the loopback (the first free port from 1235) whose slots a
// test can fill with fake peers.
class TestServer : public Network::Server {
public:
    explicit TestServer(bool skipNatHelper = true, int32_t maxPlayers = 8)
        : Network::Server(0, maxPlayers, skipNatHelper, loopback()) {}
    ~TestServer() override { releaseAll(); }

    int32_t adopt(ENetPeer* peer) { return occupySlot(peer); }
    // Frees every slot, so that destruction does not wait for fake peers.
    void releaseAll() {
        for (ENetPeer*& peer : peers) {
            if (peer)
                peer->data = nullptr;
            peer = nullptr;
        }
    }

    static uint32_t loopback() {
        ENetAddress address{};
        enet_address_set_host(&address, "127.0.0.1");
        return address.host;
    }
};

}  // namespace TestSupport
