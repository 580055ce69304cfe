#include "app/Application.h"
#include "definitions/ContentTables.h"
#include "game/Game.h"
#include "network/NatHelperConnectServerState.h"
#include "network/Packet.h"
#include "network/Server.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/HttpStub.h"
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

using Network::NatHelperConnectServerState;
using Network::NatHelperEndpoint;
using TestSupport::NatHelperDouble;
using TestSupport::NetProbe;

namespace {

// Just the four-byte type. It serves as a whole message, as the start of longer ones, and as a
// truncated message where a body is expected.
std::string typeOnlyPayload(int32_t type) {
    std::string out;
    TestSupport::appendInt32(out, type);
    return out;
}

// A host bound on the loopback that records what reaches it: the client
// side of a punch-through.
struct LoopbackEnd {
    // The port member is declared before host, so its zero initialiser has already run when it is
    // passed here. With the two swapped, the initialiser would run afterwards and reset the port.
    LoopbackEnd() : host(TestSupport::createLoopbackHost(2, port)) {}
    ~LoopbackEnd() {
        if (host)
            enet_host_destroy(host);
    }
    void service() {
        ENetEvent event;
        // The zero timeout makes this drain what has arrived without blocking the pump. A null
        // host skips the loop.
        while (host && enet_host_service(host, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT)
                ++connects;
            if (event.type != ENET_EVENT_TYPE_RECEIVE)
                continue;
            // The bytes are copied and inflated before the packet is destroyed, since ENet leaves
            // a received packet to its receiver to free.
            payloads.push_back(NetProbe::inflate(
                std::string(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength)));
            enet_packet_destroy(event.packet);
        }
    }

    uint16_t port = 0;
    ENetHost* host;
    int connects = 0;
    std::vector<std::string> payloads;
};

struct NatHelperServer : ::testing::Test {
    void start(const std::vector<NatHelperEndpoint>& helpers) {
        server = std::make_unique<TestSupport::TestServer>(false);
        // The helper list is set before init, so it is in place when the server starts up.
        server->setNatHelpers(helpers);
        server->init(&game);
    }
    NatHelperConnectServerState* state() const { return server->getNatHelperState(); }
    NatHelperEndpoint at(const NatHelperDouble& double_) const { return {"127.0.0.1", double_.port()}; }
    std::string helperText(const NatHelperDouble& double_) const {
        return "127.0.0.1:" + std::to_string(double_.port());
    }

    // Each round stands for a millisecond of the server's time.
    NetProbe::Pump pump() {
        return [this] {
            server->update(0.001f);
            helper.service();
            mirror.service();
            end.service();
        };
    }
    // The condition is checked after a round, so one that already holds still costs a round. The
    // timeout is wall-clock time; as a round sleeps at least 1 ms and gives the server 1 ms, the
    // default 3000 ms passes at most about 3 s of server time.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        NetProbe::Pump round = pump();
        while (std::chrono::steady_clock::now() < deadline) {
            round();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Lines captured earlier count too, so clear the capture first when a text may already have
    // been logged.
    bool pumpUntilLogged(const std::string& text) {
        return pumpUntil([&] { return capture.containsText(text); });
    }
    // A failed ASSERT leaves only this helper, not the calling test, which then runs on with an
    // unregistered server.
    void registerWithHelper() {
        start({at(helper), at(mirror)});
        ASSERT_TRUE(pumpUntil([&] { return server->getReport().text == "success"; }));
    }
    size_t countLines(const std::string& prefix) const {
        return size_t(std::count_if(capture.lines().begin(), capture.lines().end(),
                                    [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }
    // Matches a subsequence: other lines may lie between the expected ones. The search resumes
    // after each match, so a text listed twice, such as "- nat_server_index: 1", needs two
    // separate lines.
    void expectLinesInOrder(const std::vector<std::string>& expected) const {
        const std::vector<std::string>& lines = capture.lines();
        size_t next = 0;
        for (const std::string& line : expected) {
            while (next < lines.size() && lines[next] != line)
                ++next;
            ASSERT_LT(next, lines.size()) << "missing in order: " << line;
            ++next;
        }
    }

    TestSupport::LogCapture capture;
    Game game{nullptr};
    NatHelperDouble helper;
    NatHelperDouble mirror;
    LoopbackEnd end;
    // Declared last so that it is destroyed first, while the game passed to init still exists.
    std::unique_ptr<TestSupport::TestServer> server;
};

TEST_F(NatHelperServer, RegistersLearnsItsPublicPortAndKeepsAlive) {
    helper.publicPort = 40123;
    registerWithHelper();
    expectLinesInOrder({"server connecting to nat server", "- nat_server_address: " + helperText(helper),
                        "- nat_server_index: 1", "server connected to nat server, register",
                        "- nat_server_address: " + helperText(helper), "- nat_server_index: 1",
                        "connection to NAT helper server " + helperText(helper) + " succeeded", "Received data",
                        "Received public address and port: 127.0.0.1:40123", "server ready", "success"});
    EXPECT_EQ(helper.payloads(), std::vector<std::string>{typeOnlyPayload(Network::MESSAGE_NAT_REGISTER_SERVER)});
    EXPECT_EQ(server->getPublicPort(), 40123);
    // The registration goes on.
    EXPECT_EQ(server->getState(), state());
    EXPECT_TRUE(state()->isRegistered());

    // An accepted client, which the server keeps however long it runs.
    NetProbe client;
    // The client must get through the handshake first: the welcome arrives, the authentication
    // goes out, and the resource setup answers it.
    ASSERT_TRUE(client.connect(uint16_t(server->getBoundPort()), pump()));
    ASSERT_EQ(client.next(pump()).kind, NetProbe::Event::RECEIVED);
    std::string authentication = typeOnlyPayload(Network::MESSAGE_AUTHENTICATION);
    TestSupport::appendInt32(authentication, 1);
    TestSupport::appendInt32(authentication, ContentTables::getGameVersion());
    TestSupport::appendString(authentication, "PLAYER");
    TestSupport::appendString(authentication, "");
    TestSupport::appendUInt64(authentication, 0);
    authentication.push_back('\0');
    TestSupport::appendString(authentication, "");
    client.sendPayload(authentication);
    // Only the four type bytes are compared. A missing answer has an empty payload, which fails
    // the comparison without throwing.
    ASSERT_EQ(client.next(pump()).payload.substr(0, 4), typeOnlyPayload(Network::MESSAGE_RESOURCE_SETUP));
    // One step of a whole period makes the keep-alive due at once, and it has to reach both the
    // client and the helper.
    server->update(NatHelperConnectServerState::KEEP_ALIVE_PERIOD);
    NetProbe::Event keepAlive = client.next(pump());
    EXPECT_EQ(keepAlive.payload, typeOnlyPayload(Network::MESSAGE_NAT_KEEP_ALIVE));
    ASSERT_TRUE(pumpUntil([&] { return helper.count(Network::MESSAGE_NAT_KEEP_ALIVE) == 1; }));
    // Not again before the next period.
    server->update(NatHelperConnectServerState::KEEP_ALIVE_PERIOD - 1.0f);
    // The pumped rounds also add server time, so the step above stops a second short of the period
    // to leave room for them.
    EXPECT_EQ(client.next(pump(), 200).kind, NetProbe::Event::NONE);

    struct Case {
        std::string payload;
        std::string line;
    };
    // An unknown type, a public address without its body, and an introduction whose port 70000 is
    // above the 16-bit limit of 65535. Each is logged as a warning and leaves the port and the
    // registration as they were.
    for (const Case& c : {Case{typeOnlyPayload(99), "WARNING, unhandled packet type 99"},
                          Case{typeOnlyPayload(Network::MESSAGE_NAT_PUBLIC_ADDRESS),
                               "WARNING, invalid public address from NAT helper server"},
                          Case{NatHelperDouble::endpointPayload(Network::MESSAGE_NAT_CLIENT_INTRODUCTION,
                                                                NatHelperDouble::loopbackAddress(), 70000),
                               "WARNING, invalid client address from NAT helper server"}}) {
        helper.sendToServer(c.payload);
        EXPECT_TRUE(pumpUntilLogged(c.line)) << c.line;
    }
    EXPECT_EQ(server->getPublicPort(), 40123);
    EXPECT_TRUE(state()->isRegistered());
}

TEST_F(NatHelperServer, IntroducedClientIsPunchedThroughAndWelcomed) {
    registerWithHelper();
    ASSERT_NE(end.host, nullptr);
    // Drops the registration's lines, so the counts below cover the introductions alone.
    capture.clear();
    const std::string client = "127.0.0.1:" + std::to_string(end.port);
    helper.introduce(NatHelperDouble::loopbackAddress(), end.port);
    // Sent before any pumping, so the second introduction arrives while the first connection is
    // still pending. It must be skipped, leaving one added peer and one connect.
    helper.introduce(NatHelperDouble::loopbackAddress(), end.port);
    ASSERT_TRUE(pumpUntil([&] { return !end.payloads.empty(); }));
    EXPECT_EQ(end.connects, 1);
    std::string welcome = typeOnlyPayload(Network::MESSAGE_WELCOME);
    TestSupport::appendInt32(welcome, 0);
    EXPECT_EQ(end.payloads[0], welcome);
    EXPECT_TRUE(capture.contains("Received client introduction"));
    EXPECT_TRUE(capture.contains("Connect to client " + client));
    EXPECT_EQ(countLines("Adding peer "), 1u);
    EXPECT_EQ(countLines("Skipped, client already connected or connecting"), 1u);
    EXPECT_TRUE(capture.containsText("* connect event, "));
    // Once connected, the client moves from the punch peers to the connected ones. The open link
    // to the helper is not in that count.
    EXPECT_EQ(state()->countPunchPeers(), 0u);
    EXPECT_EQ(server->countConnectedPeers(), 1);

    // Connected now: still skipped.
    helper.introduce(NatHelperDouble::loopbackAddress(), end.port);
    ASSERT_TRUE(pumpUntil([&] { return countLines("Skipped, client already connected or connecting") == 2; }));
    EXPECT_EQ(countLines("Adding peer "), 1u);
}

TEST_F(NatHelperServer, PunchPeerThatNeverAnswersIsTriedSixTimesThenForgotten) {
    registerWithHelper();
    // Nothing listens there: the attempts go unanswered.
    const uint16_t silent = NetProbe::findFreePort(49000);
    ASSERT_NE(silent, 0);
    helper.introduce(NatHelperDouble::loopbackAddress(), silent);
    ASSERT_TRUE(pumpUntilLogged("Connect to client "));
    EXPECT_EQ(state()->countPunchPeers(), 1u);
    // Each step slightly outlasts one attempt, so each update yields exactly one retry and the
    // peer stays tracked.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        server->update(NatHelperConnectServerState::PUNCH_ATTEMPT_TIME + 0.01f);
        EXPECT_EQ(countLines("Retrying connection towards peer "), size_t(attempt));
        EXPECT_EQ(state()->countPunchPeers(), 1u);
    }
    // The sixth expiry gives up instead of retrying: the first try plus five retries make the six
    // "Adding peer" lines.
    server->update(NatHelperConnectServerState::PUNCH_ATTEMPT_TIME + 0.01f);
    EXPECT_EQ(countLines("Retrying connection towards peer "), 5u);
    EXPECT_EQ(state()->countPunchPeers(), 0u);
    EXPECT_EQ(countLines("Adding peer "), 6u);
    EXPECT_TRUE(capture.containsText(":" + std::to_string(silent) + " from nat punch thru peers"));
}

TEST_F(NatHelperServer, DisconnectedHelperGivesWayToTheNext) {
    registerWithHelper();
    helper.dropServer();
    // The mirror, second in the list, stays idle until the first helper's link drops; then it gets
    // a registration of its own.
    ASSERT_TRUE(pumpUntil([&] { return mirror.count(Network::MESSAGE_NAT_REGISTER_SERVER) == 1; }));
    expectLinesInOrder({"WARNING, disconnected from NAT helper server", "server connecting to nat server",
                        "- nat_server_index: 2", "server connected to nat server, register",
                        "- nat_server_address: " + helperText(mirror)});
    EXPECT_TRUE(state()->isRegistered());
    EXPECT_EQ(server->getState(), state());
}

TEST_F(NatHelperServer, WithNoHelperAnsweringTheServerGoesOnAfterBothWaits) {
    // Nothing listens there: the connections are never answered.
    const uint16_t first = NetProbe::findFreePort(49100);
    // The search starts one past the first port so that the two helpers cannot share one.
    const uint16_t second = NetProbe::findFreePort(uint16_t(first + 1));
    start({{"127.0.0.1", first}, {"127.0.0.1", second}});
    const float step = 0.1f;
    float elapsed = 0.0f;
    // No sleeping here: elapsed adds up simulated time, and the state turning null marks the end
    // of the attempts. The 10 second cap stops an endless loop; a CONNECT_TIME much above 5 would
    // hit it first and fail the lower bound.
    while (server->getState() && elapsed < 10.0f) {
        server->update(step);
        elapsed += step;
    }
    // Both waits must run in full, one after the other. The margins allow for time moving in 0.1
    // steps.
    EXPECT_GT(elapsed, 2.0f * NatHelperConnectServerState::CONNECT_TIME - step);
    EXPECT_LT(elapsed, 2.0f * NatHelperConnectServerState::CONNECT_TIME + 0.5f);
    EXPECT_EQ(server->getReport().text, "success");
    EXPECT_TRUE(server->getReport().ok);
    expectLinesInOrder({"server connecting to nat server", "- nat_server_address: 127.0.0.1:" + std::to_string(first),
                        "- nat_server_index: 1", "WARNING, couldn't connect to NAT helper server",
                        "server connecting to nat server", "- nat_server_index: 2",
                        "WARNING, couldn't connect to NAT helper server",
                        "server failed to connect to nat server, will try continuing anyway", "server ready",
                        "success"});
    // Startup still reports success, but with no helper to report a port the public port stays
    // zero.
    EXPECT_EQ(server->getPublicPort(), 0);
}

TEST(NatHelperServerList, ServerIsListedAtThePortTheHelperReported) {
    TestSupport::LogCapture capture;
    TestSupport::TempFolder folder(true);
    TestSupport::HttpStub stub;
    // Written before the application is constructed, so the stub's address is there whenever the
    // options are read.
    folder.write("config.xml", "<options><server_list_url>" + stub.url("list/") + "</server_list_url></options>");
    NatHelperDouble helper;
    helper.publicPort = 40123;
    Application application;
    Game game(&application);
    GameTestAccess::serverSettings(game).register_in_serverlist = true;
    GameTestAccess::serverSettings(game).server_name = "T";
    auto* server = new TestSupport::TestServer(false);
    // The game holds the server through this pointer, and the test does not delete it.
    GameTestAccess::networkHost(game) = server;
    server->setNatHelpers({{"127.0.0.1", helper.port()}});
    server->init(&game);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (server->getReport().text != "success" && std::chrono::steady_clock::now() < deadline) {
        server->update(0.001f);
        helper.service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(server->getReport().text, "success");
    // The server is no longer updated at this point, so the listing request has to complete
    // without further rounds.
    ASSERT_TRUE(stub.waitForRequests(1, 10000));
    const std::string target = stub.requests()[0].target;
    EXPECT_EQ(target.rfind("/list/add_server.php?", 0), 0u) << target;
    // The listed port must be the one the helper reported, not the local port the server is bound
    // to.
    EXPECT_NE(target.find("port=40123"), std::string::npos) << target;
}

}  // namespace
