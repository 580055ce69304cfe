/*
 * Opens the client's connection to the zkt server and polls ENet until a peer connects or the time
 * runs out. Entering the state starts both timers and the first attempt; each update then runs the
 * timers down, reads the waiting events and tries again once the retry timer is spent. The done
 * flag, set on success and on failure alike, makes later updates return at once.
 */
#include "network/ServerConnectClientState.h"

#include "app/Networking.h"
#include "core/Log.h"
#include "network/Client.h"

#include <enet/enet.h>

namespace Network {

std::map<std::string, std::string> ServerConnectClientState::serverDetails() const {
    const ClientSettings& settings = host->getSettings();
    return {{"zkt_server_address", settings.server_address + ":" + std::to_string(settings.server_port)}};
}

void ServerConnectClientState::fail() {
    report("client failed to connect to zkt server", serverDetails(), false);
    done = true;
}

void ServerConnectClientState::enter() {
    connectionTimer = CONNECTION_TIME;
    retryTimer = RETRY_TIME;
    connectServer();
}

bool ServerConnectClientState::connectServer() {
    const ClientSettings& settings = host->getSettings();
    ENetAddress address{};
    if (!resolveEndpoint(settings.server_address, settings.server_port, address)) {
        log("WARNING, server address unusable: " + settings.server_address + ":" +
            std::to_string(settings.server_port));
        fail();
        return false;
    }
    // This only starts the handshake on one channel: a peer returned here is not connected yet,
    // and the outcome arrives later as an event in update. Null means that the host has no peer
    // left to use.
    ENetPeer* peer = enet_host_connect(host->getEnetHost(), &address, 1, 0);
    if (!peer) {
        log(NO_FREE_PEER_TEXT);
        fail();
        return false;
    }
    host->adoptServerPeer(peer);
    report("client connecting to zkt server", serverDetails(), true);
    return true;
}

void ServerConnectClientState::update(float dt) {
    if (done)
        return;
    connectionTimer -= dt;
    retryTimer -= dt;
    if (host->getSlotCount() == 0) {
        // The connection is ended here, not the program.
        log("ERROR, invalid peer while connecting");
        host->onDisconnected(0, DISCONNECT_CONTENT_MISMATCH);
        done = true;
        return;
    }
    if (connectionTimer > 0.0f) {
        ENetEvent event;
        // The timeout of 0 keeps the step from blocking; the loop ends at 0, no event left, or at
        // a negative error.
        while (enet_host_service(host->getEnetHost(), &event, 0) > 0) {
            ENetPeer* peer = event.peer;
            if (event.type == ENET_EVENT_TYPE_CONNECT) {
                log("connection to " + peerAddressText(peer) + " succeeded");
                if (peer == host->getServerPeer()) {
                    log("happened due to client connection attempt");
                } else {
                    log("happened due to connection attempt from server");
                    host->dropServerPeer();
                    host->adoptServerPeer(peer);
                }
                report("client connected to zkt server", serverDetails(), true);
                // The index passed is that of the last slot: with one slot it is 0.
                host->onConnected(int32_t(host->getSlotCount()) - 1);
                done = true;
                return;
            }
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                // ENet hands a received packet over to the caller, so it must be freed here even
                // though nothing reads it.
                enet_packet_destroy(event.packet);
                continue;
            }
            // Disconnects of other peers are passed over. After a normal one from the server the
            // timer is set to -1, so the test below retries in this same step instead of waiting
            // out the 2 s.
            if (event.type == ENET_EVENT_TYPE_DISCONNECT && peer == host->getServerPeer()) {
                log("Peer disconnect event when connecting to server");
                if (event.data != DISCONNECT_NORMAL)
                    host->onPeerGone(peer, event.data, false);
                else
                    retryTimer = -1.0f;
                break;
            }
        }
        // With short steps and no answer, attempts start at 0 s and just after 2, 4 and 6 s,
        // before the 7 s are over.
        if (retryTimer < 0.0f) {
            log("Retry timer expired, retry connection");
            host->dropServerPeer();
            if (!connectServer())
                return;
            retryTimer = RETRY_TIME;
        }
    }
    if (connectionTimer <= 0.0f)
        fail();
}

}  // namespace Network

