#include "core/BinaryStream.h"
#include "game/Game.h"
#include "network/ConnectionState.h"
#include "network/Packet.h"
#include "network/Server.h"
#include "tests/support/NetworkTestAids.h"
#include "tests/support/LogCapture.h"

#include <enet/enet.h>

#include <gtest/gtest.h>

using TestSupport::FakePeers;
using TestSupport::LogCapture;
using TestSupport::TestServer;

TEST(Host, RoundRobinSpreadsOneUpdatePerClientOverThePeriod) {
    LogCapture capture;
    TestServer server;
    FakePeers fake(3);
    uint32_t cursor = 0;
    float delay = 0.0f;

    server.sendNextObjectUpdate(cursor, 0, delay, 2.0f);
    EXPECT_FLOAT_EQ(delay, 2.0f) << "no client: the full period";
    EXPECT_EQ(cursor, 0u);

    for (int i = 0; i < 3; ++i)
        server.adopt(fake[size_t(i)]);
    const uint32_t expectedCursors[] = {1, 2, 0};
    for (uint32_t expected : expectedCursors) {
        server.sendNextObjectUpdate(cursor, 0, delay, 2.0f);
        EXPECT_EQ(cursor, expected);
        EXPECT_FLOAT_EQ(delay, 2.0f / 3.0f);
    }

    // A free slot is passed over; a cursor past the slots restarts at 0.
    server.onPeerGone(fake[1], 0, false);
    cursor = 1;
    server.sendNextObjectUpdate(cursor, 0, delay, 2.0f);
    EXPECT_EQ(cursor, 0u);
    EXPECT_FLOAT_EQ(delay, 1.0f);
    cursor = 7;
    server.sendNextObjectUpdate(cursor, 0, delay, 2.0f);
    EXPECT_EQ(cursor, 1u);
    server.releaseAll();
}

TEST(Host, FreedSlotKeepsItsTrafficForTheNextPeer) {
    LogCapture capture;
    TestServer server;
    FakePeers fake(3);
    server.adopt(fake[0]);
    server.adopt(fake[1]);
    Network::Packet packet;
    writeInt32(packet.stream, Network::MESSAGE_WELCOME);
    server.sendPacket(packet, 1);
    const uint32_t sent = server.getTraffic()[1].bytesOut;
    EXPECT_GT(sent, 4u);
    EXPECT_EQ(server.getTraffic()[0].bytesOut, 0u);

    server.onPeerGone(fake[1], 0, false);
    EXPECT_EQ(server.getTraffic().size(), 2u);
    EXPECT_EQ(server.adopt(fake[2]), 1);
    EXPECT_EQ(server.getTraffic()[1].bytesOut, sent);

    // To every occupied slot: counted once per peer.
    server.onPeerGone(fake[0], 0, false);
    server.sendPacket(packet, -1);
    EXPECT_EQ(server.getTraffic()[0].bytesOut, 0u);
    EXPECT_EQ(server.getTraffic()[1].bytesOut, 2 * sent);
    server.releaseAll();
}

TEST(Host, StatusTextsShowPingAndFreeSlots) {
    LogCapture capture;
    TestServer server;
    FakePeers fake(2);
    server.adopt(fake[0]);
    server.adopt(fake[1]);
    server.onPeerGone(fake[1], 0, false);
    struct Case {
        uint32_t roundTrip;
        std::string expected;
    };
    for (const Case& c : {Case{10, "0ms"}, Case{16, "0ms"}, Case{40, "24ms"}}) {
        fake[0]->lastRoundTripTime = c.roundTrip;
        EXPECT_EQ(server.getStatusText(1), c.expected) << c.roundTrip;
    }
    EXPECT_FLOAT_EQ(server.getPeerPing(1), 0.04f);
    EXPECT_EQ(server.getStatusText(2), "Disconnected");
    EXPECT_FLOAT_EQ(server.getPeerPing(2), -1.0f);
    EXPECT_EQ(server.getStatusText(3), "");
    EXPECT_EQ(server.getStatusText(0), "");

    std::string address = "kept";
    int32_t port = 7;
    server.getPeerAddress(2, address, port);
    server.getPeerAddress(0, address, port);
    EXPECT_EQ(address, "kept");
    EXPECT_EQ(port, 7);
    server.releaseAll();
}

TEST(Host, TrafficRatesAreRecomputedAfterTwoSeconds) {
    LogCapture capture;
    TestServer server;
    FakePeers fake(1);
    server.adopt(fake[0]);
    Network::Packet packet;
    writeInt32(packet.stream, Network::MESSAGE_WELCOME);
    server.sendPacket(packet, 0);
    const uint32_t sent = server.getTraffic()[0].bytesOut;

    server.updateTraffic(2.0f);
    EXPECT_EQ(server.getTraffic()[0].rateOut, 0.0f);
    server.updateTraffic(0.5f);
    EXPECT_FLOAT_EQ(server.getTraffic()[0].rateOut, float(sent) / 2.5f);
    EXPECT_EQ(server.getTraffic()[0].bytesOut, 0u);
    EXPECT_EQ(server.getTrafficText(), "0 / 0");
    server.releaseAll();
}

TEST(ConnectionStates, ReportSerialCountsModuloAHundred) {
    Network::ConnectionReport report;
    EXPECT_FALSE(report.ok);
    report.reset();
    EXPECT_TRUE(report.ok);
    EXPECT_EQ(report.serial, 1);
    for (int i = 0; i < 98; ++i)
        report.set("step", {}, true);
    EXPECT_EQ(report.serial, 99);
    report.set("step", {}, false);
    EXPECT_EQ(report.serial, 0);
    EXPECT_FALSE(report.ok);
    report.set("step", {}, true);
    EXPECT_EQ(report.serial, 1);
}

TEST(ConnectionStates, ReportLogsTheTextThenEachDetailInKeyOrder) {
    LogCapture capture;
    TestServer server(false);
    Network::ServerState state(&server);
    state.report("plain", {});
    state.report("server connecting", {{"b", "2"}, {"a", "1"}}, true);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"plain", "server connecting", "- a: 1", "- b: 2"}));
    EXPECT_EQ(server.getReport().text, "server connecting");
    EXPECT_EQ(server.getReport().details.size(), 2u);
}

TEST(ConnectionStates, ServerWithoutAnsweringHelperGoesOnAfterSuccess) {
    LogCapture capture;
    TestServer server(false);
    Game game(nullptr);
    server.init(&game);
    EXPECT_EQ(server.getReport().text, "success");
    EXPECT_TRUE(server.getReport().ok);
    EXPECT_EQ(server.getReport().serial, 2);
    EXPECT_NE(server.getState(), nullptr);
    EXPECT_FALSE(capture.contains("server ready"));

    server.update(1.0f / 30.0f);
    EXPECT_EQ(server.getState(), nullptr);
}
