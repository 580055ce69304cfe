/*
 * Tries the host's NAT helpers in order, one connection at a time, until one answers or none is
 * left. update does the work: it opens the next helper, services the ENet host itself and, on the
 * connect event, sends the access request through onHelperConnected and sets done. A null
 * helperPeer is the sign for update to move on to the next helper.
 */
#include "network/NatHelperConnectClientState.h"

#include "app/Networking.h"
#include "core/BinaryStream.h"
#include "core/Log.h"
#include "network/Client.h"
#include "network/Packet.h"

#include <enet/enet.h>

namespace Network {

NatHelperConnectClientState::~NatHelperConnectClientState() { disconnectHelper(); }

void NatHelperConnectClientState::enter() {
    helperPeer = nullptr;
    timer = 0.0f;
    helperCount = 0;
    connected = false;
}

void NatHelperConnectClientState::exit() { disconnectHelper(); }

void NatHelperConnectClientState::disconnectHelper() {
    // ENet raises no disconnect event for this call, so the pointer is cleared by hand. A second
    // call, as from exit and then the destructor, finds null and does nothing.
    if (helperPeer)
        enet_peer_disconnect_now(helperPeer, 0);
    helperPeer = nullptr;
    connected = false;
}

bool NatHelperConnectClientState::connectHelper() {
    const std::vector<NatHelperEndpoint>& helpers = host->getNatHelpers();
    if (helperCount < 0 || size_t(helperCount) >= helpers.size())
        return false;
    const NatHelperEndpoint& endpoint = helpers[size_t(helperCount)];
    ENetAddress address{};
    if (!resolveEndpoint(endpoint.hostName, endpoint.port, address))
        return false;
    helperPeer = enet_host_connect(host->getEnetHost(), &address, 1, 0);
    if (!helperPeer) {
        log(NO_FREE_PEER_TEXT);
        return false;
    }
    report("client connecting to nat server",
           {{"nat_server_address", endpoint.hostName + ":" + std::to_string(endpoint.port)},
            {"nat_server_index", std::to_string(helperCount + 1)}},
           true);
    timer = CONNECT_TIME;
    return true;
}

void NatHelperConnectClientState::fail() {
    report("client failed to connect to nat server", {}, false);
    done = true;
}

void NatHelperConnectClientState::update(float dt) {
    const int32_t helperTotal = int32_t(host->getNatHelpers().size());
    if (!helperPeer) {
        // Names that do not resolve are passed over at once.
        while (!helperPeer && helperCount < helperTotal) {
            const bool opened = connectHelper();
            // Counted even when opening failed, so that the loop ends. From here on helperCount is
            // one past the helper in use: for the first helper it is 1, which onHelperConnected
            // reports as its index without adding one.
            ++helperCount;
            if (!opened)
                log(NAT_HELPER_UNREACHED_TEXT);
        }
        if (!helperPeer) {
            fail();
            return;
        }
    }
    ENetEvent event;
    if (enet_host_service(host->getEnetHost(), &event, 0) > 0) {
        if (event.type == ENET_EVENT_TYPE_CONNECT && event.peer == helperPeer) {
            onHelperConnected();
            log("disconnecting");
            done = true;
            return;
        }
        // Nothing else is expected before the server connection.
        if (event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
    }
    if (connected)
        return;
    timer -= dt;
    // A helper that has not answered keeps its turn until the timer falls below zero.
    if (timer >= 0.0f)
        return;
    log(NAT_HELPER_UNREACHED_TEXT);
    // With two helpers, helperCount is 1 while the first is tried, so it is dropped and the next
    // update opens the second; at 2 nothing is left and the attempt fails.
    if (helperCount < helperTotal)
        disconnectHelper();
    else
        fail();
}

void NatHelperConnectClientState::onHelperConnected() {
    connected = true;
    const ClientSettings& settings = host->getSettings();
    const std::string helperAddress = peerAddressText(helperPeer);
    report("client connected to nat server, request access to zkt server",
           {{"nat_server_address", helperAddress},
            {"nat_server_index", std::to_string(helperCount)},
            {"zkt_server_address", settings.server_address + ":" + std::to_string(settings.server_port)}},
           true);
    log("connection to NAT helper server " + helperAddress + " succeeded");
    // A server address that does not resolve is sent as 0.0.0.0: the helper
    // introduces the client to no server.
    ENetAddress server{};
    resolveEndpoint(settings.server_address, settings.server_port, server);
    Packet packet;
    std::ostream& out = packet.stream;
    writeInt32(out, MESSAGE_NAT_REQUEST_ACCESS);
    // ENet holds the host in network byte order, so its four bytes go out as they lie in memory.
    out.write(reinterpret_cast<const char*>(&server.host), 4);
    writeInt32(out, settings.server_port);
    writeUInt8(out, 0);
    host->sendPacketTo(packet, helperPeer);
}

}  // namespace Network
