#include "network/NatHelperConnectServerState.h"
#include "network/Packet.h"
#include "network/Server.h"
#include "tests/support/Fuzz.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NatHelperDouble.h"
#include "tests/support/NetProbe.h"
#include "tests/support/NetworkTestAids.h"

#include <enet/enet.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::NatHelperDouble;

// The helper's messages as the server state reads them. ZKT_FUZZ_RUNS sets a
// longer run (see the README).
TEST(NatHelperFuzz, ServerStateTakesAnyHelperMessage) {
    TestSupport::LogCapture capture;
    TestSupport::TestServer server(false);
    Network::NatHelperConnectServerState* state = server.getNatHelperState();
    const uint32_t loopback = NatHelperDouble::loopbackAddress();
    std::string keepAlive;
    TestSupport::appendInt32(keepAlive, Network::MESSAGE_NAT_KEEP_ALIVE);
    const std::vector<std::string> seeds = {
        NatHelperDouble::endpointPayload(Network::MESSAGE_NAT_PUBLIC_ADDRESS, loopback, 40000),
        NatHelperDouble::endpointPayload(Network::MESSAGE_NAT_CLIENT_INTRODUCTION, loopback, 40001),
        keepAlive,
    };
    ENetHost* host = server.getEnetHost();
    TestSupport::fuzzBytes(seeds, 43, 3000, [&](const std::string& bytes) {
        Network::Packet packet(bytes);
        state->handlePacket(packet);
        // Connections towards introduced addresses are dropped before
        // anything is sent: a mutated address may lie off the loopback.
        for (size_t i = 0; i < host->peerCount; ++i) {
            ENetPeer* peer = &host->peers[i];
            if (peer->state == ENET_PEER_STATE_DISCONNECTED)
                continue;
            state->removePunchPeer(peer);
            enet_peer_reset(peer);
        }
        capture.clear();
    });
    EXPECT_EQ(state->countPunchPeers(), 0u);
    EXPECT_GE(server.getPublicPort(), 0);
    EXPECT_LE(server.getPublicPort(), 65535);
}
