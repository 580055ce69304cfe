/*
 * Drives a client's connection states against a server and a NAT helper double on the loopback
 * address, and judges them by the captured log, the connection report and the peer slots. A test
 * aims the client, starts it or sets its state, then pumps rounds that update the client, the
 * server and the helper in turn on one thread until a condition holds. The cases cover the choice
 * between helper and direct connect, the failures and retries of both, a server's refusal, and the
 * two ways a connection can arrive: the client's own attempt or the server's. Time limits for
 * pumping are real time, while the states are given simulated seconds.
 */
#include "app/Application.h"
#include "game/Game.h"
#include "network/Client.h"
#include "network/NatHelperConnectClientState.h"
#include "network/Packet.h"
#include "network/ServerConnectClientState.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NatHelperDouble.h"
#include "tests/support/NetProbe.h"
#include "tests/support/NetworkTestAids.h"
#include "tests/support/TempFolder.h"

#include <enet/enet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Network::Client;
using TestSupport::NatHelperDouble;
using TestSupport::NetProbe;

namespace {

// Members are destroyed in reverse order, so the client goes first, then the server, and both are
// gone before the helper, the game they were given and the log capture.
struct ClientStates : ::testing::Test {
    // Starts from default settings, so anything set on the client earlier is replaced along with
    // the address and port.
    void aim(const std::string& address, int32_t port) {
        ClientSettings settings;
        settings.server_address = address;
        settings.server_port = port;
        client.setSettings(settings);
    }
    // The server learns of the helper double before init. Tests that pass false wait for its
    // report to read "success" before they bring in the client.
    void startServer(bool skipNatHelper) {
        server = std::make_unique<TestSupport::TestServer>(skipNatHelper);
        server->setNatHelpers({{"127.0.0.1", helper.port()}});
        server->init(&game);
    }
    // Each round stands for a millisecond of every host's time.
    void round() {
        client.update(0.001f);
        if (server)
            server->update(0.001f);
        helper.service();
    }
    // Runs a round before each check, so the condition sees the state the hosts have just reached.
    // The one millisecond sleep in waitUntil keeps real time roughly in step with the 0.001 s each
    // round passes on.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
        return waitUntil([&] {
            round();
            return done();
        }, timeoutMs);
    }
    // Polls without updating the hosts.
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
        // The steady clock is used so that a change of the system time can't stretch or cut the
        // wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void pumpFor(int milliseconds) {
        // The condition is never met, so the rounds go on for the whole time and the result is of
        // no interest.
        pumpUntil([] { return false; }, milliseconds);
    }
    // Updates in steps of the given seconds until no state runs; the
    // seconds it took.
    float runStates(float step) {
        float elapsed = 0.0f;
        // The bound of 20 simulated seconds ends the loop if a state never finishes; with steps of
        // 0.1 that is about 200 updates. Nothing sleeps here, so long timeouts pass quickly.
        while (client.getState() && elapsed < 20.0f) {
            client.update(step);
            elapsed += step;
        }
        return elapsed;
    }
    size_t countLines(const std::string& prefix) const {
        // rfind with position 0 can match only at the start of the line, which makes it a prefix
        // test.
        return size_t(std::count_if(capture.lines().begin(), capture.lines().end(),
                                    [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }
    bool connectedToServer() const { return client.getReport().text == "client connected to zkt server"; }

    TestSupport::LogCapture capture;
    Game game{nullptr};
    NatHelperDouble helper;
    std::unique_ptr<TestSupport::TestServer> server;
    Client client;
};

TEST(ClientAddresses, LocalServersAndTheCommandLineSkipTheHelper) {
    TestSupport::TempFolder folder(true);
    Application application;
    Game game(&application);
    Client client;
    client.init(&game);
    struct Case {
        std::string address;
        bool local;
    };
    for (const Case& c : {Case{"LOCALHOST", true}, Case{"localhost.example", true}, Case{"10.0.0.5", true},
                          Case{"192.168.1.2", true}, Case{"127.0.0.1", true}, Case{"0.0.0.0", true},
                          Case{"10.1.2.3", false}, Case{"192.169.0.1", false}, Case{"", false}}) {
        ClientSettings settings;
        settings.server_address = c.address;
        client.setSettings(settings);
        EXPECT_EQ(Client::isLocalServerAddress(c.address), c.local) << c.address;
        EXPECT_EQ(client.skipsNatHelper(), c.local) << c.address;
    }
    // The last case left an empty address, which isn't local, so the skip seen here comes from the
    // argument alone.
    application.arguments().push_back("skip_nat_server_usage");
    EXPECT_TRUE(client.skipsNatHelper());
}

TEST_F(ClientStates, RemoteServerIsAskedForThroughTheHelper) {
    aim("10.1.2.3", 1234);
    // The unset first name is passed over at once.
    client.setNatHelpers({{"", Network::Host::NAT_HELPER_PORT}, {"127.0.0.1", helper.port()}});
    client.connect();
    EXPECT_EQ(client.getState(), client.getNatHelperState());
    EXPECT_FALSE(capture.contains("Skipping nat helper connection"));
    EXPECT_TRUE(capture.contains("connect done"));

    // The state alone: the server connect state would reach for 10.1.2.3.
    Network::NatHelperConnectClientState* state = client.getNatHelperState();
    // Only the helper state is updated, not the client, so nothing moves on to the next state when
    // it is done.
    ASSERT_TRUE(waitUntil([&] {
        state->update(0.001f);
        helper.service();
        return state->isDone();
    }));
    const Network::ConnectionReport& report = client.getReport();
    EXPECT_EQ(report.text, "client connected to nat server, request access to zkt server");
    EXPECT_TRUE(report.ok);
    // The index counts from 1 and includes the unset name that was passed over, so the working
    // helper is number 2.
    const std::map<std::string, std::string> details = {
        {"nat_server_address", "127.0.0.1:" + std::to_string(helper.port())},
        {"nat_server_index", "2"},
        {"zkt_server_address", "10.1.2.3:1234"}};
    EXPECT_EQ(report.details, details);
    EXPECT_EQ(countLines("WARNING, couldn't connect to NAT helper server"), 1u);
    EXPECT_TRUE(capture.contains("connection to NAT helper server 127.0.0.1:" + std::to_string(helper.port()) +
                                 " succeeded"));
    // Left before the client's update would follow it with the server
    // connect state; the request is on its way already.
    client.setState(nullptr);
    ASSERT_TRUE(waitUntil([&] {
        helper.service();
        return !helper.payloads().empty();
    }));
    std::string request;
    TestSupport::appendInt32(request, Network::MESSAGE_NAT_REQUEST_ACCESS);
    request += std::string("\x0A\x01\x02\x03", 4);
    TestSupport::appendInt32(request, 1234);
    request.push_back('\0');
    EXPECT_EQ(helper.payloads(), std::vector<std::string>{request});
    // The connection to the helper must not take a peer slot, as those are counted for the server.
    EXPECT_EQ(client.getSlotCount(), 0u);
    EXPECT_FALSE(capture.contains("client connecting to zkt server"));
}

TEST_F(ClientStates, HelperFailureStartsNoServerAttempt) {
    aim("10.1.2.3", 1234);
    const uint16_t first = NetProbe::findFreePort(49200);
    // The search starts one past the first port, so the two helpers can't end up on the same one.
    const uint16_t second = NetProbe::findFreePort(uint16_t(first + 1));
    client.setNatHelpers({{"127.0.0.1", first}, {"127.0.0.1", second}});
    client.connect();
    runStates(0.1f);
    EXPECT_EQ(client.getReport().text, "client failed to connect to nat server");
    EXPECT_FALSE(client.getReport().ok);
    // Two helpers give two attempts and two warnings, so each is tried once and neither is
    // retried.
    EXPECT_EQ(countLines("client connecting to nat server"), 2u);
    EXPECT_TRUE(capture.contains("- nat_server_index: 2"));
    EXPECT_EQ(countLines("WARNING, couldn't connect to NAT helper server"), 2u);
    EXPECT_FALSE(capture.contains("client connecting to zkt server"));
    EXPECT_EQ(client.getSlotCount(), 0u);
    EXPECT_EQ(client.getState(), nullptr);
}

// Simulated time makes this quick: the first attempt and three retries give four connecting lines
// before the state gives up.
TEST_F(ClientStates, ServerConnectRetriesEveryTwoSecondsThenGivesUp) {
    // Nothing listens there.
    const uint16_t silent = NetProbe::findFreePort(49300);
    aim("127.0.0.1", silent);
    client.connect();
    EXPECT_TRUE(capture.contains("Skipping nat helper connection"));
    EXPECT_EQ(client.getState(), client.getServerConnectState());
    const float elapsed = runStates(0.1f);
    // The margin of 0.15 s is one and a half steps, which allows for the step that passes the
    // limit and for the rounding of summed floats.
    EXPECT_GT(elapsed, Network::ServerConnectClientState::CONNECTION_TIME - 0.15f);
    EXPECT_LT(elapsed, Network::ServerConnectClientState::CONNECTION_TIME + 0.15f);
    EXPECT_EQ(countLines("Retry timer expired, retry connection"), 3u);
    EXPECT_EQ(countLines("client connecting to zkt server"), 4u);
    EXPECT_EQ(client.getReport().text, "client failed to connect to zkt server");
    EXPECT_FALSE(client.getReport().ok);
    EXPECT_EQ(client.getReport().details.at("zkt_server_address"), "127.0.0.1:" + std::to_string(silent));
    // The last attempt is still the server peer: the session code ends it.
    EXPECT_EQ(client.getSlotCount(), 1u);
}

// The client reports its connection before the server is required to count the peer, so the
// server's side is waited for separately.
TEST_F(ClientStates, OwnAttemptReachesARunningServer) {
    startServer(true);
    aim("127.0.0.1", server->getBoundPort());
    client.start();
    ASSERT_TRUE(pumpUntil([&] { return connectedToServer(); }));
    EXPECT_TRUE(capture.contains("connection to 127.0.0.1:" + std::to_string(server->getBoundPort()) + " succeeded"));
    EXPECT_TRUE(capture.contains("happened due to client connection attempt"));
    EXPECT_EQ(client.getState(), nullptr);
    EXPECT_TRUE(client.hasServerPeer());
    // Read right after the round that connected, the timer is still within 0.01 s of its full
    // wait; once more rounds have run it must be below it.
    EXPECT_GT(client.getConnectedTimer(), Client::CONNECTED_WAIT - 0.01f);
    ASSERT_TRUE(pumpUntil([&] { return server->countConnectedPeers() == 1; }));
    EXPECT_LT(client.getConnectedTimer(), Client::CONNECTED_WAIT);
    // Started again while connected: nothing new.
    client.start();
    EXPECT_EQ(client.getState(), nullptr);
}

TEST_F(ClientStates, ServersPunchThroughIsTakenWhenTheOwnAttemptGoesNowhere) {
    startServer(false);
    ASSERT_TRUE(pumpUntil([&] { return server->getReport().text == "success"; }));
    // The helper introduces the client to the registered server whatever
    // address it asks for; its own attempt goes where nothing listens.
    aim("127.0.0.1", NetProbe::findFreePort(49400));
    client.setNatHelpers({{"127.0.0.1", helper.port()}});
    client.setState(client.getNatHelperState());
    ASSERT_TRUE(pumpUntil([&] { return connectedToServer(); }));
    EXPECT_TRUE(capture.contains("happened due to connection attempt from server"));
    ASSERT_EQ(client.getSlotCount(), 1u);
    // The port shows which connection was kept: the server's own, not the silent one the client
    // was aimed at.
    EXPECT_EQ(client.getServerPeer()->address.port, uint16_t(server->getBoundPort()));
    // More rounds run after the connection, so that an abandoned attempt that still took the peer
    // down would show.
    pumpFor(300);
    EXPECT_EQ(server->countConnectedPeers(), 1);
    EXPECT_TRUE(client.hasServerPeer());
    EXPECT_FALSE(client.isTerminated());
}

TEST_F(ClientStates, BothConnectionsArrivingLeaveOneServerPeer) {
    startServer(false);
    ASSERT_TRUE(pumpUntil([&] { return server->getReport().text == "success"; }));
    aim("127.0.0.1", server->getBoundPort());
    client.setNatHelpers({{"127.0.0.1", helper.port()}});
    client.setState(client.getNatHelperState());
    ASSERT_TRUE(pumpUntil([&] { return connectedToServer(); }));
    // Which of the two connections comes first isn't fixed, so only the part of the line common to
    // both is counted. It must appear once: the later one is not announced as a second connection.
    EXPECT_EQ(countLines("happened due to "), 1u);
    // Half a second gives the second connection time to arrive and be dropped before the slots and
    // the server's peers are counted.
    pumpFor(500);
    EXPECT_EQ(client.getSlotCount(), 1u);
    EXPECT_TRUE(client.hasServerPeer());
    EXPECT_EQ(server->countConnectedPeers(), 1);
}

// Being refused is not final: the reason is kept for the caller, and a new start begins another
// attempt without adding a slot.
TEST_F(ClientStates, ServerRefusalEndsTheClientWithItsReason) {
    // A server without room refuses with reason 10.
    server = std::make_unique<TestSupport::TestServer>(true, 0);
    server->init(&game);
    aim("127.0.0.1", server->getBoundPort());
    client.start();
    ASSERT_TRUE(pumpUntil([&] { return client.isTerminated(); }));
    EXPECT_TRUE(capture.contains("onDisconnected, reason=10"));
    EXPECT_EQ(client.getLastDisconnectReason(), 10u);
    // Started again, it tries again in the slot the refused peer left.
    client.start();
    EXPECT_EQ(client.getState(), client.getServerConnectState());
    EXPECT_EQ(client.getSlotCount(), 1u);
    EXPECT_TRUE(client.hasServerPeer());
}

}  // namespace
