#include "core/BinaryStream.h"
#include "definitions/ContentTables.h"
#include "game/Game.h"
#include "items/Vehicle.h"
#include "network/GameInput.h"
#include "network/Interaction.h"
#include "network/Packet.h"
#include "network/Server.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NetProbe.h"
#include "tests/support/NetworkTestAids.h"
#include "tests/support/VehicleKit.h"
#include "world/WorldBlock.h"

#include <enet/enet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using TestSupport::appendInt32;
using TestSupport::appendString;
using TestSupport::appendUInt64;
using TestSupport::LogCapture;
using TestSupport::NetProbe;
using Event = TestSupport::NetProbe::Event;

namespace {

// The ingress clock of the tests that step the relay's rate.
double relayNow = 0.0;
double relayClock() { return relayNow; }
// A clock ten seconds on at every reading: every allowance is full.
double ampleNow = 0.0;
double ampleClock() { return ampleNow += 10.0; }
// The work clock of the tests that say what each peer's messages cost.
double workNow = 0.0;
double workClock() { return workNow; }

// Counts the payloads that reach the server's handling, and has each cost
// its peer's price on the work clock.
class RecordingServer : public TestSupport::TestServer {
public:
    explicit RecordingServer(int32_t maxPlayers) : TestSupport::TestServer(true, maxPlayers) {}
    void handlePacket(Network::Packet& packet, int32_t peerIndex) override {
        ++handled;
        handledPeers.push_back(peerIndex);
        handledSizes.push_back(size_t(packet.stream.rdbuf()->in_avail()));
        if (size_t(peerIndex) < prices.size())
            workNow += prices[size_t(peerIndex)];
        Network::Server::handlePacket(packet, peerIndex);
    }
    int handled = 0;
    std::vector<int32_t> handledPeers;
    std::vector<size_t> handledSizes;
    // Seconds, per peer index.
    std::vector<double> prices;
};

std::string payloadOf(std::initializer_list<int32_t> values) {
    std::string out;
    for (int32_t value : values)
        appendInt32(out, value);
    return out;
}

std::string authentication(uint32_t machineId, uint32_t version, const std::string& name) {
    std::string out = payloadOf({Network::MESSAGE_AUTHENTICATION, int32_t(machineId), int32_t(version)});
    appendString(out, name);
    appendString(out, "digest");
    appendUInt64(out, 0x0000000100000002ull);
    out.push_back('\0');
    appendString(out, "rid");
    return out;
}

struct ServerLoopback : ::testing::Test {
    void start(int32_t maxPlayers = 8) {
        server = std::make_unique<RecordingServer>(maxPlayers);
        server->init(&game);
    }

    // The probes pump about once a millisecond: each pump stands for that
    // much of the server's time, so that its waits pass as they would.
    NetProbe::Pump pump() {
        return [this] { server->update(0.001f); };
    }

    // How many of the peer's messages the server has handled.
    int handledCount(int32_t peer) const {
        return int(std::count(server->handledPeers.begin(), server->handledPeers.end(), peer));
    }
    // The sizes of the peer's handled messages, in the order handled.
    std::vector<size_t> handledSizesOf(int32_t peer) const {
        std::vector<size_t> sizes;
        for (size_t i = 0; i < server->handledPeers.size(); ++i) {
            if (server->handledPeers[i] == peer)
                sizes.push_back(server->handledSizes[i]);
        }
        return sizes;
    }
    // Steps the server a millisecond at a time until done, or that many steps.
    void pumpUntil(const std::function<bool()>& done, int steps) {
        for (int i = 0; i < steps && !done(); ++i) {
            server->update(0.001f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Connected and welcomed; the welcome's peer index.
    int32_t join(NetProbe& probe) {
        EXPECT_TRUE(probe.connect(uint16_t(server->getBoundPort()), pump()));
        Event welcome = probe.next(pump());
        EXPECT_EQ(welcome.kind, Event::RECEIVED);
        EXPECT_EQ(welcome.payload.substr(0, 4), payloadOf({Network::MESSAGE_WELCOME}));
        return welcome.payload.size() == 8 ? int32_t(uint8_t(welcome.payload[4])) : -1;
    }
    // Joined with that peer index, authenticated as its machine, and sent
    // the resource setup.
    void authenticate(NetProbe& probe, int32_t index, const std::string& name) {
        ASSERT_EQ(join(probe), index);
        probe.sendPayload(authentication(uint32_t(index + 1), 118, name));
        ASSERT_EQ(probe.next(pump()).kind, Event::RECEIVED);
    }

    // The lines appear in this order, others between them allowed.
    void expectLinesInOrder(const std::vector<std::string>& expected) const {
        const std::vector<std::string>& lines = capture.lines();
        size_t at = 0;
        for (const std::string& line : expected) {
            while (at < lines.size() && lines[at] != line)
                ++at;
            ASSERT_LT(at, lines.size()) << "missing in order: " << line;
            ++at;
        }
    }

    LogCapture capture;
    Game game{nullptr};
    std::unique_ptr<RecordingServer> server;
};

TEST_F(ServerLoopback, WelcomesEachPeerWithItsIndex) {
    start();
    EXPECT_GE(server->getBoundPort(), Network::Server::FIRST_FREE_PORT);
    EXPECT_TRUE(capture.contains("server ready"));

    NetProbe probe;
    ASSERT_TRUE(probe.connect(uint16_t(server->getBoundPort()), pump()));
    Event welcome = probe.next(pump());
    ASSERT_EQ(welcome.kind, Event::RECEIVED);
    const std::string payload = payloadOf({Network::MESSAGE_WELCOME, 0});
    EXPECT_EQ(welcome.payload, payload);
    EXPECT_EQ(welcome.envelope, NetProbe::envelope(payload));
    EXPECT_EQ(welcome.envelope.substr(0, 4), payloadOf({8}));
    EXPECT_TRUE(capture.containsText("A new peer connected from 127.0.0.1:"));
    expectLinesInOrder({"  peer index=0", "on new connection, sending welcome for peer index 0"});

    NetProbe second;
    EXPECT_EQ(join(second), 1);
    probe.sendPayload(authentication(1, 100, "A"));
    EXPECT_EQ(probe.next(pump()).kind, Event::DISCONNECTED);
    // The freed index is the next peer's.
    NetProbe third;
    EXPECT_EQ(join(third), 0);
}

TEST_F(ServerLoopback, VersionMismatchDisconnectsWithReasonOne) {
    start();
    NetProbe probe;
    join(probe);
    capture.clear();
    probe.sendPayload(authentication(1, 100, "PLAYER"));
    Event answer = probe.next(pump());
    EXPECT_EQ(answer.kind, Event::DISCONNECTED);
    EXPECT_EQ(answer.data, 1u);
    expectLinesInOrder({"received client authentication packet", "Client not accepted, version mismatch, 100",
                        "failed, disconnect, reason=1", "disconnecting", "- version mismatch"});
    EXPECT_EQ(server->countConnectedPeers(), 0);
}

TEST_F(ServerLoopback, AcceptedClientGetsTheResourceSetup) {
    game.setPackages({"vanilla", "extra"});
    game.setWorkshopItems({0x0000000100000002ull});
    start();
    NetProbe probe;
    join(probe);
    probe.sendPayload(authentication(1, 118, "Player"));
    Event setup = probe.next(pump());
    ASSERT_EQ(setup.kind, Event::RECEIVED);

    std::string expected = payloadOf({Network::MESSAGE_RESOURCE_SETUP});
    appendString(expected, game.getContent().getMapResourceLocation());
    appendInt32(expected, 2);
    appendString(expected, "vanilla");
    appendString(expected, "extra");
    appendString(expected, "");
    appendInt32(expected, 1);
    appendUInt64(expected, 0x0000000100000002ull);
    appendInt32(expected, game.getLagMode());
    appendString(expected, "00000000");
    EXPECT_EQ(setup.payload, expected);
    expectLinesInOrder({"received client authentication packet", "ok, send back resource setup",
                        "sending resource setup for peer index 0"});
    EXPECT_TRUE(server->isPendingUser(0, "Player"));
    EXPECT_TRUE(server->isAccepted(0));
}

TEST_F(ServerLoopback, FullServerRefusesANewPeerWithReasonTen) {
    start(2);
    NetProbe first;
    NetProbe second;
    NetProbe third;
    join(first);
    join(second);
    ASSERT_TRUE(third.connect(uint16_t(server->getBoundPort()), pump()));
    Event refused = third.next(pump());
    EXPECT_EQ(refused.kind, Event::DISCONNECTED);
    EXPECT_EQ(refused.data, 10u);
    EXPECT_EQ(server->countConnectedPeers(), 2);
}

TEST_F(ServerLoopback, AuthenticationNamingAnotherPeerChangesNothing) {
    start();
    NetProbe probe;
    join(probe);
    struct Case {
        uint32_t machineId;
        std::string line;
    };
    for (const Case& c : {Case{0, "WARNING, invalid peer index = -1, machine id=0"},
                          Case{2, "WARNING, invalid peer index = 1, machine id=2"},
                          Case{0xFFFFFFFFu, "WARNING, invalid peer index = 4294967294, machine id=4294967295"}}) {
        capture.clear();
        probe.sendPayload(authentication(c.machineId, 118, "PLAYER"));
        EXPECT_EQ(probe.next(pump(), 300).kind, Event::NONE) << c.machineId;
        EXPECT_TRUE(capture.contains(c.line)) << c.line;
        EXPECT_FALSE(capture.contains("ok, send back resource setup"));
    }
    EXPECT_EQ(server->countConnectedPeers(), 1);
}

TEST_F(ServerLoopback, RealmAcceptsOnlyShortUpperCaseNames) {
    GameTestAccess::serverSettings(game).realm = "realm";
    start();
    struct Case {
        std::string name;
        bool accepted;
    };
    for (const Case& c : {Case{"ABC", true}, Case{"ABCDEFGHIJKLMNOP", true}, Case{"ABc", false},
                          Case{"ABCDEFGHIJKLMNOPQ", false}}) {
        capture.clear();
        NetProbe probe;
        const int32_t index = join(probe);
        probe.sendPayload(authentication(uint32_t(index + 1), 118, c.name));
        Event answer = probe.next(pump(), c.accepted ? 300 : 3000);
        if (c.accepted) {
            // Pending on the profile service, which this server lacks.
            EXPECT_EQ(answer.kind, Event::NONE) << c.name;
            EXPECT_TRUE(capture.contains("ERROR, profile server doesn't exist but is attempted to be used"));
            EXPECT_TRUE(server->isPendingUser(index, c.name));
        } else {
            EXPECT_EQ(answer.kind, Event::DISCONNECTED) << c.name;
            EXPECT_EQ(answer.data, 9u) << c.name;
            EXPECT_TRUE(capture.contains("Client not accepted, username unacceptable, " + c.name));
        }
    }
}

TEST_F(ServerLoopback, MisbehavingPeerIsDisconnectedAndTheNextWelcomed) {
    start();
    const std::string typeOnly = payloadOf({Network::MESSAGE_GAME_INPUT_STREAM});
    auto declaring = [&](uint32_t length) {
        std::string envelope = NetProbe::envelope(typeOnly);
        for (int i = 0; i < 4; ++i)
            envelope[size_t(i)] = char((length >> (8 * i)) & 0xFF);
        return envelope;
    };
    std::string earlyInput = typeOnly;
    appendString(earlyInput, "input");
    struct Case {
        const char* name;
        std::string envelope;
        uint32_t reason;
        bool reachesHandling;
    };
    const std::vector<Case> cases = {
        {"one byte", std::string(1, '\x04'), 2, false},
        {"three bytes", std::string(3, '\x04'), 2, false},
        {"declares 3", declaring(3), 2, false},
        {"over the limit", declaring(Network::SERVER_PAYLOAD_LIMIT + 1), 2, false},
        {"inflates to another length", declaring(5), 2, false},
        {"game input before authentication", NetProbe::envelope(earlyInput), 5, true},
        {"controls before authentication", NetProbe::envelope(payloadOf({Network::MESSAGE_CONTROLS, 0, 0})), 5,
         true},
    };
    for (const Case& c : cases) {
        NetProbe probe;
        EXPECT_EQ(join(probe), 0) << c.name;
        const int handledBefore = server->handled;
        probe.sendEnvelope(c.envelope);
        Event answer = probe.next(pump());
        EXPECT_EQ(answer.kind, Event::DISCONNECTED) << c.name;
        EXPECT_EQ(answer.data, c.reason) << c.name;
        EXPECT_EQ(server->handled > handledBefore, c.reachesHandling) << c.name;
    }
    NetProbe next;
    EXPECT_EQ(join(next), 0);
}

TEST_F(ServerLoopback, RepeatedAuthenticationIsAnsweredOnceThenThePeerDisconnected) {
    start();
    NetProbe flooder;
    ASSERT_EQ(join(flooder), 0);
    capture.clear();
    // The first is answered before the repeats: a repeat handled in the same
    // service would disconnect the peer before the answer left.
    flooder.sendPayload(authentication(1, 118, "Player"));
    Event answer = flooder.next(pump());
    ASSERT_EQ(answer.kind, Event::RECEIVED);
    EXPECT_EQ(answer.payload.substr(0, 4), payloadOf({Network::MESSAGE_RESOURCE_SETUP}));
    int setups = 1;
    Event last;
    for (int i = 0; i < 20 && flooder.isConnected(); ++i) {
        flooder.sendPayload(authentication(1, 118, "Player"));
        Event event = flooder.next(pump(), 5);
        if (event.kind == Event::RECEIVED)
            setups += event.payload.substr(0, 4) == payloadOf({Network::MESSAGE_RESOURCE_SETUP}) ? 1 : 0;
        if (event.kind != Event::NONE)
            last = event;
    }
    while (last.kind != Event::DISCONNECTED) {
        Event event = flooder.next(pump());
        ASSERT_NE(event.kind, Event::NONE);
        setups += event.kind == Event::RECEIVED ? 1 : 0;
        last = event;
    }
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(last.data, 5u);
    EXPECT_EQ(std::count_if(capture.lines().begin(), capture.lines().end(),
                            [](const std::string& line) { return line.rfind("WARNING", 0) == 0; }),
              1);
    EXPECT_TRUE(capture.contains("WARNING, message 6 out of turn from peer index 0, disconnecting"));
    EXPECT_EQ(std::count(capture.lines().begin(), capture.lines().end(), "received client authentication packet"), 1);
    // Another peer is served as before.
    NetProbe next;
    EXPECT_EQ(join(next), 0);
}

TEST_F(ServerLoopback, NamesLongerThanTheLimitAreRefusedWithReasonNine) {
    start();
    struct Case {
        size_t length;
        bool accepted;
    };
    for (const Case& c : {Case{64, true}, Case{65, false}, Case{500 * 1024, false}}) {
        NetProbe probe;
        const int32_t index = join(probe);
        capture.clear();
        probe.sendPayload(authentication(uint32_t(index + 1), 118, std::string(c.length, 'N')));
        Event answer = probe.next(pump());
        if (c.accepted) {
            EXPECT_EQ(answer.kind, Event::RECEIVED) << c.length;
        } else {
            EXPECT_EQ(answer.kind, Event::DISCONNECTED) << c.length;
            EXPECT_EQ(answer.data, 9u) << c.length;
            EXPECT_TRUE(capture.contains("Client not accepted, username of " + std::to_string(c.length) + " bytes"));
        }
    }
}

TEST_F(ServerLoopback, APeerThatNeverAuthenticatesIsDisconnectedAfterItsWait) {
    GameTestAccess::serverSettings(game).realm = "realm";
    start();
    NetProbe silent;
    NetProbe pending;
    ASSERT_EQ(join(silent), 0);
    ASSERT_EQ(join(pending), 1);
    // Authenticated, waiting for the profile service: not affected.
    pending.sendPayload(authentication(2, 118, "PENDING"));
    EXPECT_EQ(pending.next(pump(), 300).kind, Event::NONE);
    server->update(Network::Server::AUTHENTICATION_WAIT - 1.0f);
    EXPECT_EQ(silent.next(pump(), 100).kind, Event::NONE);
    capture.clear();
    server->update(1.0f);
    Event answer = silent.next(pump());
    EXPECT_EQ(answer.kind, Event::DISCONNECTED);
    EXPECT_EQ(answer.data, 5u);
    EXPECT_TRUE(capture.contains("WARNING, no authentication from peer index 0, disconnecting"));
    EXPECT_EQ(pending.next(pump(), 100).kind, Event::NONE);
    EXPECT_TRUE(server->isSlotOccupied(1));
    EXPECT_FALSE(server->isSlotOccupied(0));
}

TEST_F(ServerLoopback, PeersOfOneSocketCountAgainstThePlayerLimit) {
    const int32_t maxPlayers = 255;
    const size_t attempts = 300;
    // The player limit, not the share of one address, is under test.
    GameTestAccess::serverSettings(game).max_peers_per_address = maxPlayers;
    start(maxPlayers);
    ENetHost* client = enet_host_create(nullptr, attempts, 1, 0, 0);
    ASSERT_NE(client, nullptr);
    ENetAddress address{};
    address.host = TestSupport::TestServer::loopback();
    address.port = enet_uint16(server->getBoundPort());
    for (size_t i = 0; i < attempts; ++i)
        ASSERT_NE(enet_host_connect(client, &address, 1, 0), nullptr);
    size_t welcomed = 0;
    size_t full = 0;
    // A refusal lost on a busy machine is answered again when the connect is
    // resent, which can take a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    ENetEvent event;
    while (welcomed + full < attempts && std::chrono::steady_clock::now() < deadline) {
        server->update(0.001f);
        while (enet_host_service(client, &event, 1) > 0) {
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                ++welcomed;
                enet_packet_destroy(event.packet);
            } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                EXPECT_EQ(event.data, 10u);
                ++full;
            }
        }
    }
    EXPECT_EQ(welcomed, size_t(maxPlayers));
    EXPECT_EQ(full, attempts - size_t(maxPlayers));
    EXPECT_EQ(server->countConnectedPeers(), maxPlayers);
    // Leaving at once spares the server its wait for them when it goes.
    for (size_t i = 0; i < client->peerCount; ++i)
        enet_peer_disconnect_now(&client->peers[i], 0);
    enet_host_destroy(client);
    for (int i = 0; i < 200 && server->countConnectedPeers() > 0; ++i) {
        server->update(0.001f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST_F(ServerLoopback, PeersThatDoNotJoinAreListedAndDroppedAfterTheJoinWait) {
    struct Case {
        bool realm;
        // What the authenticated peer waits for.
        WaitingPeer::State state;
    };
    for (const Case& c : {Case{false, WaitingPeer::ACCEPTED}, Case{true, WaitingPeer::AUTHENTICATING}}) {
        GameTestAccess::serverSettings(game).realm = c.realm ? "realm" : "";
        GameTestAccess::addMachines(game, 4);
        start();
        NetProbe silent;
        NetProbe waiting;
        NetProbe player;
        ASSERT_EQ(join(silent), 0);
        ASSERT_EQ(join(waiting), 1);
        ASSERT_EQ(join(player), 2);
        waiting.sendPayload(authentication(2, 118, "WAITING"));
        player.sendPayload(authentication(3, 118, "PLAYER"));
        if (!c.realm) {
            ASSERT_EQ(waiting.next(pump()).kind, Event::RECEIVED);
            ASSERT_EQ(player.next(pump()).kind, Event::RECEIVED);
        }
        for (int i = 0; i < 100 && !server->isPendingUser(2, "PLAYER"); ++i)
            player.next(pump(), 1);
        // The player's join, as its game input's replay records it.
        GameTestAccess::userInitData(game)[3].setActive(true);

        const std::vector<WaitingPeer> listed = server->getWaitingPeers();
        ASSERT_EQ(listed.size(), 2u) << c.realm;
        EXPECT_EQ(listed[0].machineId, 1);
        EXPECT_EQ(listed[0].state, WaitingPeer::CONNECTED);
        EXPECT_EQ(listed[1].machineId, 2);
        EXPECT_EQ(listed[1].state, c.state) << c.realm;
        for (const WaitingPeer& peer : listed) {
            EXPECT_EQ(peer.address, "127.0.0.1");
            EXPECT_NE(peer.port, 0);
        }

        server->update(Network::Server::JOIN_WAIT - 1.0f);
        Event silentAnswer = silent.next(pump());
        EXPECT_EQ(silentAnswer.kind, Event::DISCONNECTED);
        EXPECT_EQ(silentAnswer.data, 5u);
        EXPECT_EQ(waiting.next(pump(), 100).kind, Event::NONE) << c.realm;
        capture.clear();
        server->update(1.0f);
        Event waitingAnswer = waiting.next(pump());
        EXPECT_EQ(waitingAnswer.kind, Event::DISCONNECTED) << c.realm;
        EXPECT_EQ(waitingAnswer.data, 3u) << c.realm;
        EXPECT_TRUE(capture.contains("WARNING, no join from peer index 1, disconnecting")) << c.realm;
        // The one who joined plays on.
        server->update(Network::Server::JOIN_WAIT);
        EXPECT_EQ(player.next(pump(), 100).kind, Event::NONE) << c.realm;
        EXPECT_TRUE(server->isSlotOccupied(2));
        EXPECT_TRUE(server->getWaitingPeers().empty());
        player.disconnect();
        for (int i = 0; i < 500 && server->isSlotOccupied(2); ++i)
            player.next(pump(), 1);
    }
}

// Peers from the loopback address 127.0.0.1 that reconnect as soon as they are
// dropped and authenticate as soon as they are welcomed, never joining.
class ReconnectingPeers {
public:
    ReconnectingPeers(size_t count, uint16_t port) : host(enet_host_create(nullptr, count, 1, 0, 0)) {
        address.host = TestSupport::TestServer::loopback();
        address.port = port;
        for (size_t i = 0; i < count; ++i)
            enet_host_connect(host, &address, 1, 0);
    }
    ~ReconnectingPeers() {
        for (size_t i = 0; i < host->peerCount; ++i)
            enet_peer_disconnect_now(&host->peers[i], 0);
        enet_host_destroy(host);
    }
    ReconnectingPeers(const ReconnectingPeers&) = delete;
    ReconnectingPeers& operator=(const ReconnectingPeers&) = delete;

    void step() {
        ENetEvent event;
        while (enet_host_service(host, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                std::string payload = NetProbe::inflate(
                    std::string(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength));
                enet_packet_destroy(event.packet);
                if (payload.size() == 8 && payload.substr(0, 4) == payloadOf({Network::MESSAGE_WELCOME})) {
                    ++welcomed;
                    const std::string envelope =
                        NetProbe::envelope(authentication(uint32_t(uint8_t(payload[4])) + 1, 118, "ATTACKER"));
                    ENetPacket* packet =
                        enet_packet_create(envelope.data(), envelope.size(), ENET_PACKET_FLAG_RELIABLE);
                    if (enet_peer_send(event.peer, 0, packet) != 0)
                        enet_packet_destroy(packet);
                }
            } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                refused += event.data == Network::DISCONNECT_SERVER_FULL ? 1 : 0;
                enet_host_connect(host, &address, 1, 0);
            }
        }
        enet_host_flush(host);
    }

    int welcomed = 0;
    int refused = 0;

private:
    ENetHost* host;
    ENetAddress address{};
};

TEST_F(ServerLoopback, OneAddressHoldsAtMostItsShareOfTheSlots) {
    const int32_t share = ServerSettings().max_peers_per_address;
    start(share + 2);
    ReconnectingPeers attacker(size_t(share) * 4, uint16_t(server->getBoundPort()));
    int32_t mostHeld = 0;
    NetProbe::Pump round = [&] {
        server->update(0.001f);
        attacker.step();
        const std::vector<WaitingPeer> waiting = server->getWaitingPeers();
        mostHeld = std::max(mostHeld, int32_t(std::count_if(waiting.begin(), waiting.end(), [](const WaitingPeer& p) {
                                return p.address == "127.0.0.1";
                            })));
    };
    for (int i = 0; i < 3000 && attacker.refused < share * 8; ++i) {
        round();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(attacker.refused, share * 8);
    EXPECT_EQ(attacker.welcomed, share);
    // Players from another address take the slots left while the attacker
    // keeps knocking.
    std::vector<std::unique_ptr<NetProbe>> players;
    const int refusedBefore = attacker.refused;
    for (int32_t index : {share, share + 1}) {
        players.push_back(std::make_unique<NetProbe>("127.0.0.2"));
        NetProbe& player = *players.back();
        ASSERT_TRUE(player.connect(uint16_t(server->getBoundPort()), round)) << index;
        Event welcome = player.next(round);
        ASSERT_EQ(welcome.payload, payloadOf({Network::MESSAGE_WELCOME, index}));
        player.sendPayload(authentication(uint32_t(index + 1), 118, "Player" + std::to_string(index)));
        Event setup = player.next(round);
        ASSERT_EQ(setup.kind, Event::RECEIVED) << index;
        EXPECT_EQ(setup.payload.substr(0, 4), payloadOf({Network::MESSAGE_RESOURCE_SETUP})) << index;
    }
    EXPECT_GT(attacker.refused, refusedBefore);
    EXPECT_EQ(server->countConnectedPeers(), share + 2);
    EXPECT_EQ(mostHeld, share);
    EXPECT_EQ(attacker.welcomed, share);
}

// What a player's large messages cost past the ingress work waits for later
// steps, in order; another player's small message of the same service is
// handled at once. The held one is handled when the work is paid off, or
// before its peer leaves.
TEST_F(ServerLoopback, LargeMessagesPastTheIngressWorkWaitAndOthersSmallOnesDoNot) {
    for (const bool leaving : {false, true}) {
        SCOPED_TRACE(leaving ? "its peer leaves" : "the work is paid off");
        start();
        relayNow = 100.0;
        server->setIngressClock(relayClock);
        NetProbe heavy;
        NetProbe light;
        ASSERT_NO_FATAL_FAILURE(authenticate(heavy, 0, "HEAVY"));
        ASSERT_NO_FATAL_FAILURE(authenticate(light, 1, "LIGHT"));
        ASSERT_TRUE(server->isAccepted(0) && server->isAccepted(1));

        // Game input of 200 KiB (its events are not read: no game), each
        // more than a step's work, two of them within the sender's burst of
        // inflated bytes.
        std::string large = payloadOf({Network::MESSAGE_GAME_INPUT_STREAM});
        appendString(large, std::string(200 * 1024, '\0'));
        const std::string small = payloadOf({Network::MESSAGE_GAME_INPUT_STREAM, 0});
        for (int i = 0; i < 2; ++i)
            heavy.sendPayload(large);
        light.sendPayload(small);
        server->handledPeers.clear();
        // The ingress clock stands still: only what came is handled.
        auto count = [&](int32_t peer) {
            return std::count(server->handledPeers.begin(), server->handledPeers.end(), peer);
        };
        for (int i = 0; i < 2000 && (count(1) < 1 || count(0) + int(server->getHeldMessages()) < 2); ++i) {
            server->update(0.001f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(count(1), 1);
        EXPECT_EQ(count(0), 1);
        EXPECT_EQ(server->getHeldMessages(), 1u);
        if (leaving) {
            heavy.disconnect();
            for (int i = 0; i < 200 && server->isSlotOccupied(0); ++i) {
                server->update(0.001f);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_FALSE(server->isSlotOccupied(0));
        } else {
            relayNow += 1.0;
            server->update(0.001f);
            EXPECT_TRUE(server->isSlotOccupied(0));
        }
        EXPECT_EQ(server->getHeldMessages(), 0u);
        EXPECT_EQ(count(0), 2);
    }
}

// Game input of a string of filler codes, the payload that size.
std::string fillerInput(size_t size) {
    std::string payload = payloadOf({Network::MESSAGE_GAME_INPUT_STREAM});
    appendString(payload, std::string(size - 8, '\xFF'));
    return payload;
}

// Costly messages (larger than light ones) are handled while what all
// peers' messages cost the main thread is within its budget, the rest in
// later steps as it refills; another player's light messages are handled
// at once, past the budget too, and cost it nothing.
TEST_F(ServerLoopback, CostlyMessagesPastTheIngressWorkWaitAndOthersLightOnesGoFirst) {
    using Network::Server;
    start();
    relayNow = 100.0;
    server->setIngressClock(relayClock);
    server->setWorkClock(workClock);
    NetProbe heavy;
    NetProbe light;
    ASSERT_NO_FATAL_FAILURE(authenticate(heavy, 0, "HEAVY"));
    ASSERT_NO_FATAL_FAILURE(authenticate(light, 1, "LIGHT"));
    // Two fifths of the burst each, and a fifth.
    server->prices = {0.4 * Server::INGRESS_WORK_BURST_SECONDS, 0.2 * Server::INGRESS_WORK_BURST_SECONDS};
    auto count = [&](int32_t peer) { return handledCount(peer); };
    auto pumpUntil = [&](const std::function<bool()>& done) { ServerLoopback::pumpUntil(done, 2000); };
    server->handledPeers.clear();
    server->handledSizes.clear();
    static_assert(Server::LIGHT_MESSAGE_BYTES < 2000, "the heavy ones are costly");
    for (size_t i = 0; i < 6; ++i)
        heavy.sendPayload(fillerInput(2000 + i));
    // The ingress clock stands still: the burst pays for three.
    pumpUntil([&] { return count(0) + int(server->getHeldMessages()) == 6; });
    EXPECT_EQ(count(0), 3);
    EXPECT_EQ(server->getHeldMessages(), 3u);
    for (int i = 0; i < 3; ++i)
        light.sendPayload(fillerInput(8));
    pumpUntil([&] { return count(1) == 3; });
    EXPECT_EQ(count(1), 3);
    EXPECT_EQ(count(0), 3);
    // Half a burst comes back, the light ones having cost the budget
    // nothing: one heavy one goes.
    relayNow += 0.5 * Server::INGRESS_WORK_BURST_SECONDS / Server::INGRESS_WORK_SECONDS_PER_SECOND;
    server->update(0.001f);
    EXPECT_EQ(count(0), 4);
    EXPECT_EQ(server->getHeldMessages(), 2u);
    relayNow += 1.0;
    for (int i = 0; i < 10; ++i)
        server->update(0.001f);
    EXPECT_EQ(server->getHeldMessages(), 0u);
    EXPECT_EQ(handledSizesOf(0), (std::vector<size_t>{2000, 2001, 2002, 2003, 2004, 2005}));
}

// A player's messages, light ones too, wait in order while what his own
// have cost the main thread is past his allowance, however light the
// others' load; one message counts a stall of the server's at most a
// limit. Past the held bound he is dropped.
TEST_F(ServerLoopback, APlayerPastHisOwnWorkWaitsInOrderAndPastTheHeldBoundIsDropped) {
    using Network::Server;
    start();
    relayNow = 100.0;
    server->setIngressClock(relayClock);
    server->setWorkClock(workClock);
    NetProbe busy;
    NetProbe calm;
    ASSERT_NO_FATAL_FAILURE(authenticate(busy, 0, "BUSY"));
    ASSERT_NO_FATAL_FAILURE(authenticate(calm, 1, "CALM"));
    auto count = [&](int32_t peer) { return handledCount(peer); };
    auto pumpUntil = [&](const std::function<bool()>& done) { ServerLoopback::pumpUntil(done, 5000); };
    server->handledPeers.clear();
    server->handledSizes.clear();
    // A stall of ten seconds within his message counts the limit.
    server->prices = {10.0, 0.0};
    busy.sendPayload(fillerInput(8));
    pumpUntil([&] { return count(0) == 1; });
    const double left = Server::PEER_WORK_BURST_SECONDS - Server::MESSAGE_WORK_LIMIT_SECONDS;
    // Then seven more fit what is left, and another waits with the rest.
    const double price = left / 6.5;
    server->prices = {price, 0.0};
    for (size_t i = 0; i < 10; ++i)
        busy.sendPayload(fillerInput(9 + i));
    calm.sendPayload(fillerInput(8));
    pumpUntil([&] { return count(0) + int(server->getHeldMessages()) == 11 && count(1) == 1; });
    EXPECT_EQ(count(0), 8);
    EXPECT_EQ(count(1), 1);
    EXPECT_EQ(server->getHeldMessages(), 3u);
    // His rate pays for one in the time it takes.
    relayNow += price / Server::PEER_WORK_SECONDS_PER_SECOND;
    server->update(0.001f);
    EXPECT_EQ(count(0), 9);
    relayNow += 60.0;
    server->update(0.001f);
    EXPECT_EQ(count(0), 11);
    EXPECT_EQ(handledSizesOf(0), (std::vector<size_t>{8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));

    capture.clear();
    server->prices = {Server::PEER_WORK_BURST_SECONDS, 0.0};
    Event dropped;
    for (size_t i = 0; i < Server::HELD_MESSAGES_PER_PEER + 20 && dropped.kind == Event::NONE; ++i) {
        busy.sendPayload(fillerInput(8));
        dropped = busy.next(pump(), 0);
    }
    for (int i = 0; i < 50 && dropped.kind != Event::DISCONNECTED; ++i)
        dropped = busy.next(pump(), 100);
    EXPECT_EQ(dropped.kind, Event::DISCONNECTED);
    EXPECT_EQ(dropped.data, uint32_t(Network::DISCONNECT_KICKED));
    EXPECT_TRUE(capture.contains("WARNING, messages of peer index 0 held past " +
                                 std::to_string(Server::HELD_MESSAGES_PER_PEER) + ", disconnecting"));
    EXPECT_TRUE(server->isSlotOccupied(1));
}

TEST_F(ServerLoopback, PacketsWaitForTheFramesFlush) {
    start();
    NetProbe probe;
    ASSERT_EQ(join(probe), 0);
    for (int32_t i = 0; i < 3; ++i) {
        Network::Packet packet;
        writeInt32(packet.stream, Network::MESSAGE_INTERACTION_STREAMS);
        writeInt32(packet.stream, i);
        server->sendPacket(packet, 0);
    }
    EXPECT_EQ(probe.next(nullptr, 200).kind, Event::NONE);
    server->flush();
    for (int32_t i = 0; i < 3; ++i) {
        Event event = probe.next(nullptr);
        ASSERT_EQ(event.kind, Event::RECEIVED);
        EXPECT_EQ(event.payload, payloadOf({Network::MESSAGE_INTERACTION_STREAMS, i}));
    }
}

// A peer that takes nothing in (the slow probe never services its end before
// the flush): what the server sends it piles up in its queue.
TEST_F(ServerLoopback, APeerWhoseQueuePassesTheBudgetGetsNothingMoreAndIsDroppedAtTheFlush) {
    start();
    NetProbe slow;
    NetProbe other;
    ASSERT_EQ(join(slow), 0);
    ASSERT_EQ(join(other), 1);
    // Noise does not compress: each envelope is as large as its payload.
    std::mt19937 random(5);
    std::string noise(100 * 1024, '\0');
    for (char& byte : noise)
        byte = char(random());
    auto send = [&](int32_t peerIndex, const std::string& bytes) {
        Network::Packet packet;
        writeInt32(packet.stream, Network::MESSAGE_COMPLETE_SYNC);
        packet.stream << bytes;
        server->sendPacket(packet, peerIndex);
    };
    capture.clear();
    send(0, noise);
    const uint32_t envelope = server->getTraffic()[0].bytesOut;
    for (int i = 0; i < 19; ++i)
        send(0, noise);
    const uint32_t queued = server->getTraffic()[0].bytesOut;
    EXPECT_GT(queued, Network::Host::OUTGOING_BUDGET);
    EXPECT_LE(queued, Network::Host::OUTGOING_BUDGET + envelope);
    send(-1, "to all");
    EXPECT_EQ(server->getTraffic()[0].bytesOut, queued);
    EXPECT_TRUE(server->isSlotOccupied(0)) << "dropped only at the flush";

    server->flush();
    EXPECT_TRUE(capture.contains("WARNING, outgoing queue of peer index 0 over 1048576 bytes, disconnecting"));
    EXPECT_TRUE(capture.contains("failed, disconnect, reason=3"));
    EXPECT_FALSE(server->isSlotOccupied(0));
    Event gone = slow.next(pump());
    EXPECT_EQ(gone.kind, Event::DISCONNECTED);
    EXPECT_EQ(gone.data, 3u);
    Event kept = other.next(pump());
    ASSERT_EQ(kept.kind, Event::RECEIVED);
    EXPECT_EQ(kept.payload.substr(4), "to all");
    EXPECT_TRUE(server->isSlotOccupied(1));
}

// Machine 1's soldier stands in block (5, 5), a second soldier beside it.
struct ServerWithSoldiers : ServerLoopback {
    ServerWithSoldiers() {
        GameTestAccess::buildGrid(game);
        GameTestAccess::addMachines(game, 2);
        GameTestAccess::userInitData(game)[1].setActive(true);
        interaction = std::make_unique<Interaction>(&game);
        GameTestAccess::interaction(game) = interaction.get();
        input.setGame(&game);
        GameTestAccess::gameInput(game) = &input;
        for (Character* character : {&own, &other}) {
            GameTestAccess::characters(game).push_back(character);
            game.getBlockGrid().getBlock(5, 5)->addCharacter(character);
        }
        own.setPerson(&ownPerson);
        other.setPerson(&otherPerson);
        ownPerson.setWorldBlock(game.getBlockGrid().getBlock(5, 5));
        otherPerson.setWorldBlock(game.getBlockGrid().getBlock(5, 5));
        own.setPosition(Ogre::Vector3(1.0f, 2.0f, 3.0f));
        game.setUserCharacter(1, &own);
    }
    ~ServerWithSoldiers() override {
        GameTestAccess::networkHost(game) = nullptr;
        server.reset();
        GameTestAccess::interaction(game) = nullptr;
        GameTestAccess::gameInput(game) = nullptr;
        for (Character* character : {&own, &other})
            game.getBlockGrid().getBlock(5, 5)->removeCharacter(character);
        GameTestAccess::characters(game).clear();
        game.setUserCharacter(1, nullptr);
    }

    std::string controls(const Person& person, int32_t sequence, const std::string& requests) {
        std::string out = payloadOf({Network::MESSAGE_CONTROLS, 1, person.getId()});
        out.push_back(char(sequence));
        for (int i = 0; i < 6; ++i)
            appendInt32(out, 0);
        appendString(out, requests);
        appendInt32(out, 0);
        return out;
    }

    // Connected and accepted as machine 1.
    void accept(NetProbe& probe) {
        start();
        ASSERT_NO_FATAL_FAILURE(authenticate(probe, 0, "Player"));
    }

    // Message 4 holding the event of machine 1 that many times.
    static std::string repeatedInput(GameInput::Code code, int count) {
        std::string event(1, char(code));
        appendInt32(event, 1);
        std::string events;
        events.reserve(event.size() * size_t(count));
        for (int i = 0; i < count; ++i)
            events += event;
        std::string out = payloadOf({Network::MESSAGE_GAME_INPUT_STREAM});
        appendString(out, events);
        return out;
    }

    Person ownPerson;
    Person otherPerson;
    Character own;
    Character other;
    std::unique_ptr<Interaction> interaction;
    GameInput input;
};

TEST_F(ServerWithSoldiers, ClientsControlsReachOnlyItsOwnSoldierAndAreRelayed) {
    start();
    NetProbe probe;
    ASSERT_NO_FATAL_FAILURE(authenticate(probe, 0, "Player"));
    // Jump down, then run up: two whole requests.
    const std::string requests("\x00\x01\x01\x00", 4);
    probe.sendPayload(controls(otherPerson, 9, requests));
    probe.sendPayload(controls(ownPerson, 7, requests));
    for (int i = 0; i < 20 && own.getController()->getInputSequence() != 7; ++i)
        probe.next(pump(), 10);
    EXPECT_EQ(own.getController()->getInputSequence(), 7);
    EXPECT_EQ(own.getController()->getRecordStream().str(), requests);
    EXPECT_TRUE(own.isJumpPressed());
    EXPECT_FALSE(other.isJumpPressed());
    EXPECT_EQ(other.getController()->getInputSequence(), 0);
    EXPECT_EQ(other.getController()->getRecordStream().str(), "");

    server->sendFrameState();
    Event state = probe.next(pump());
    ASSERT_EQ(state.kind, Event::RECEIVED);
    std::string expected = payloadOf({Network::MESSAGE_CONTROLS, 2, 0x3F800000, 0x40000000, 0x40400000});
    appendInt32(expected, ownPerson.getId());
    expected.push_back('\x07');
    appendString(expected, requests);
    appendInt32(expected, otherPerson.getId());
    expected.push_back('\0');
    appendString(expected, "");
    appendInt32(expected, 0);
    appendString(expected, "");
    EXPECT_EQ(state.payload, expected);
    EXPECT_EQ(own.getController()->getRecordStream().str(), "");
}

// A controls message valid up to a refused request is applied in no part:
// a second client that replays what is relayed has the soldier as the
// server has him.
TEST_F(ServerWithSoldiers, AStringRefusedPartWayIsAppliedInNoPartSoTheServerAndTheClientsAgree) {
    NetProbe probe;
    accept(probe);
    // The soldier as another player's client replays him.
    Character mirror;
    const std::string crouchUp("\x02\x00", 2);
    std::string squadChannelTwo("\x0e\x01", 2);
    squadChannelTwo.append(12, '\0');
    appendInt32(squadChannelTwo, 2);
    std::string moveNotFinite("\x04", 1);
    appendInt32(moveNotFinite, 0x7FC00000);
    appendInt32(moveNotFinite, 0);
    struct Case {
        const char* name;
        std::string requests;
        bool crouch;
    };
    const Case cases[] = {
        {"crouch down", std::string("\x02\x01", 2), true},
        {"crouch up, then an unknown request", crouchUp + "\x1a", true},
        {"crouch up, then a request cut short", crouchUp + std::string("\x04\x00", 2), true},
        {"crouch up, then a squad channel of 2", crouchUp + squadChannelTwo, true},
        {"crouch up, then a move that is not finite", crouchUp + moveNotFinite, true},
        {"crouch up", crouchUp, false},
    };
    int32_t sequence = 1;
    for (const Case& c : cases) {
        const int handled = server->handled;
        probe.sendPayload(controls(ownPerson, ++sequence, c.requests));
        for (int i = 0; i < 200 && server->handled == handled; ++i)
            probe.next(pump(), 10);
        ASSERT_GT(server->handled, handled) << c.name;
        server->sendFrameState();
        Event state = probe.next(pump());
        ASSERT_EQ(state.kind, Event::RECEIVED) << c.name;
        // The type, the count and the player's position; then the first
        // soldier, his own: his id, his sequence and his requests.
        std::istringstream in(state.payload.substr(4 + 4 + 12 + 4 + 1));
        std::string relayed;
        readString(in, relayed, false);
        std::istringstream replayed(relayed);
        EXPECT_TRUE(mirror.getController()->decode(replayed)) << c.name;
        EXPECT_EQ(own.isCrouchPressed(), c.crouch) << c.name;
        EXPECT_EQ(mirror.isCrouchPressed(), own.isCrouchPressed()) << c.name;
    }
}

// A vehicle stream that the vehicle refuses is not passed on to the other
// clients; a whole one is.
TEST_F(ServerWithSoldiers, OnlyVehicleStreamsTheVehicleTakesAreRelayed) {
    TestSupport::VehicleKit kit;
    Vehicle& vehicle = kit.spawn(&game, kit.define(), Ogre::Vector3(10.0f, 0.0f, 10.0f));
    GameTestAccess::vehicles(game).push_back(&vehicle);
    own.setVehicle(&vehicle, 0);
    vehicle.setSlotCharacter(0, &own);
    auto controls = [&vehicle](const std::string& requests) {
        std::string out = payloadOf({Network::MESSAGE_CONTROLS, 0, 1, vehicle.getId()});
        appendString(out, requests);
        return out;
    };
    start();
    NetProbe probe;
    ASSERT_NO_FATAL_FAILURE(authenticate(probe, 0, "Player"));
    LogCapture capture;
    // Aux down, then an unknown request.
    probe.sendPayload(controls(std::string("\x02\x01\x04", 3)));
    // Limiter down.
    const std::string whole("\x03\x01", 2);
    probe.sendPayload(controls(whole));
    for (int i = 0; i < 20 && vehicle.getController()->getRecordStream().str().empty(); ++i)
        probe.next(pump(), 10);
    // The peer's bytes: its fault, not the server's.
    EXPECT_TRUE(capture.containsText("WARNING, unknown input request id, 4"));
    EXPECT_EQ(vehicle.getController()->getRecordStream().str(), whole);
    EXPECT_TRUE(vehicle.isLimiterButtonDown());

    server.reset();
    own.setVehicle(nullptr, -1);
    GameTestAccess::vehicles(game).clear();
}

// Filler counts toward a request string's length: a string longer than a
// client sends is refused unread, with a warning, and nothing of it reaches
// the soldier or the other players.
TEST_F(ServerWithSoldiers, ControlRequestStringsLongerThanAClientSendsAreRefused) {
    NetProbe probe;
    accept(probe);
    const size_t limit = Network::Server::MAX_CONTROL_REQUEST_BYTES;
    struct Case {
        const char* name;
        size_t length;
        bool taken;
    };
    const Case cases[] = {
        {"a busy frame", 600, true},
        {"at the limit", limit, true},
        {"a byte over", limit + 1, false},
        {"twice the limit", 2 * limit, false},
    };
    int32_t sequence = 1;
    for (const Case& c : cases) {
        // Filler, then jump down.
        std::string requests(c.length - 2, char(0xFF));
        requests += std::string("\x00\x01", 2);
        own.getController()->setJump(false);
        capture.clear();
        const int handled = server->handled;
        probe.sendPayload(controls(ownPerson, ++sequence, requests));
        for (int i = 0; i < 200 && server->handled == handled; ++i)
            probe.next(pump(), 10);
        ASSERT_GT(server->handled, handled) << c.name;
        EXPECT_EQ(own.isJumpPressed(), c.taken) << c.name;
        EXPECT_EQ(own.getController()->getRecordStream().str().size(), c.taken ? c.length : 0u) << c.name;
        EXPECT_EQ(own.getController()->getInputSequence() == sequence, c.taken) << c.name;
        EXPECT_EQ(capture.contains("WARNING, control requests of " + std::to_string(c.length) +
                                   " bytes from peer index 0 refused"),
                  !c.taken)
            << c.name;
        server->sendFrameState();
        EXPECT_EQ(probe.next(pump()).kind, Event::RECEIVED) << c.name;
    }
}

// A client whose messages the network or a stalled server bunches still has
// each relayed, up to the burst; past it a string is refused (its input
// sequence still taken) until the rate has paid it off, in real time.
TEST_F(ServerWithSoldiers, WhatAPlayersControlsAddToTheRelayedStreamsKeepsToARateWithABurst) {
    using Network::Server;
    NetProbe probe;
    accept(probe);
    relayNow = 100.0;
    server->setIngressClock(relayClock);
    // What a frame adds on average.
    const size_t longest = Server::RELAYED_CONTROL_BYTES_PER_FRAME;
    const std::string requests = std::string(longest - 2, char(0xFF)) + std::string("\x01\x01", 2);
    int32_t sequence = 0;
    auto deliver = [&](int count) {
        const int handled = server->handled;
        for (int i = 0; i < count; ++i)
            probe.sendPayload(controls(ownPerson, ++sequence % 256, requests));
        for (int i = 0; i < 4000 && server->handled < handled + count; ++i)
            probe.next(pump(), 10);
        ASSERT_EQ(server->handled, handled + count);
    };
    const int burst = int(Server::RELAYED_CONTROL_BURST_BYTES) / int(longest);
    const int perSecond = int(Server::RELAYED_CONTROL_BYTES_PER_SECOND) / int(longest);
    const std::string refusal = "WARNING, control requests from peer index 0 over " +
                                std::to_string(int64_t(Server::RELAYED_CONTROL_BYTES_PER_SECOND)) +
                                " bytes a second refused";
    struct Case {
        const char* name;
        // Seconds since the last case.
        double waited;
        int taken;
    };
    // The burst holds less than a second of the rate.
    ASSERT_LT(perSecond / 2, burst);
    for (const Case& c : {Case{"the burst at once", 0.0, burst}, Case{"half a second later", 0.5, perSecond / 2},
                          Case{"a quarter of a second later", 0.25, perSecond / 4}}) {
        relayNow += c.waited;
        capture.clear();
        deliver(c.taken);
        EXPECT_EQ(own.getController()->getRecordStream().str().size(), size_t(c.taken) * longest) << c.name;
        EXPECT_FALSE(capture.contains(refusal)) << c.name;
        deliver(1);
        EXPECT_EQ(own.getController()->getRecordStream().str().size(), size_t(c.taken) * longest) << c.name;
        EXPECT_TRUE(capture.contains(refusal)) << c.name;
        EXPECT_EQ(own.getController()->getInputSequence(), sequence % 256) << c.name;
        server->sendFrameState();
        ASSERT_EQ(probe.next(pump()).kind, Event::RECEIVED) << c.name;
    }
}

// A vehicle's requests share the limits of the player who sends them.
// Two other players' soldiers stand by the receiver's, each with requests
// past his budget's burst, together less than it holds after a stall. Sent
// during a stall of five seconds which one service reads whole, both reach
// him in the next state; without the stall the second is left out.
TEST_F(ServerWithSoldiers, WhatPlayersSentDuringAStallOneServiceReadIsRelayedWhole) {
    NetProbe probe;
    accept(probe);
    relayNow = 100.0;
    server->setIngressClock(relayClock);
    WorldBlock* block = game.getBlockGrid().getBlock(5, 5);
    Person thirdPerson;
    Character third;
    third.setPerson(&thirdPerson);
    thirdPerson.setWorldBlock(block);
    GameTestAccess::characters(game).push_back(&third);
    block->addCharacter(&third);
    other.setPlayerId(2);
    third.setPlayerId(3);
    const std::string requests(80 * 1024, char(0xFF));
    for (const bool stall : {false, true}) {
        server->sendFrameState();
        ASSERT_EQ(probe.next(pump()).kind, Event::RECEIVED);
        // Long enough for the budget to refill, and a stall or not.
        relayNow += stall ? 5.0 : 0.9;
        probe.next(pump(), 10);
        for (Character* character : {&own, &other, &third})
            character->getController()->getRecordStream() << requests;
        server->sendFrameState();
        Event state = probe.next(pump());
        ASSERT_EQ(state.kind, Event::RECEIVED);
        int32_t count = 0;
        std::memcpy(&count, state.payload.data() + 4, 4);
        EXPECT_EQ(count, stall ? 3 : 2);
        relayNow += 2.0;
        probe.next(pump(), 10);
    }
    block->removeCharacter(&third);
    GameTestAccess::characters(game).pop_back();
    other.setPlayerId(0);
}

TEST_F(ServerWithSoldiers, VehicleRequestStringsAreBoundedLikeTheSoldiers) {
    using Network::Server;
    TestSupport::VehicleKit kit;
    Vehicle& vehicle = kit.spawn(&game, kit.define(), Ogre::Vector3(10.0f, 0.0f, 10.0f));
    GameTestAccess::vehicles(game).push_back(&vehicle);
    own.setVehicle(&vehicle, 0);
    vehicle.setSlotCharacter(0, &own);
    const size_t limit = Server::MAX_CONTROL_REQUEST_BYTES;
    // Filler, then the limiter down.
    auto requestsOf = [](size_t length) { return std::string(length - 2, char(0xFF)) + std::string("\x03\x01", 2); };
    // The soldier's entry and the vehicle's in one message.
    auto controls = [&](size_t soldierLength, size_t vehicleLength) {
        std::string out = this->controls(ownPerson, 4, requestsOf(soldierLength));
        out.resize(out.size() - 4);
        appendInt32(out, 1);
        appendInt32(out, vehicle.getId());
        appendString(out, requestsOf(vehicleLength));
        return out;
    };
    NetProbe probe;
    accept(probe);
    relayNow = 100.0;
    server->setIngressClock(relayClock);
    auto deliver = [&](const std::string& payload) {
        const int handled = server->handled;
        probe.sendPayload(payload);
        for (int i = 0; i < 200 && server->handled == handled; ++i)
            probe.next(pump(), 10);
        ASSERT_GT(server->handled, handled);
    };
    capture.clear();
    deliver(controls(16, limit + 1));
    EXPECT_FALSE(vehicle.isLimiterButtonDown());
    EXPECT_EQ(vehicle.getController()->getRecordStream().str(), "");
    EXPECT_EQ(own.getController()->getRecordStream().str().size(), 16u);
    EXPECT_TRUE(capture.contains("WARNING, control requests of " + std::to_string(limit + 1) +
                                 " bytes from peer index 0 refused"));
    // The soldier's requests take all but less than the longest string of
    // the burst; the vehicle's then find too little left.
    const int soldierOnly = int(Server::RELAYED_CONTROL_BURST_BYTES) / int(limit) - 1;
    for (int i = 0; i < soldierOnly; ++i) {
        std::string payload = this->controls(ownPerson, 4, requestsOf(limit));
        deliver(payload);
        server->sendFrameState();
        probe.next(pump(), 10);
    }
    capture.clear();
    deliver(controls(16, limit));
    EXPECT_EQ(vehicle.getController()->getRecordStream().str(), "");
    EXPECT_TRUE(capture.contains("WARNING, control requests from peer index 0 over " +
                                 std::to_string(int64_t(Server::RELAYED_CONTROL_BYTES_PER_SECOND)) +
                                 " bytes a second refused"));
    server->sendFrameState();
    relayNow += 1.0;
    deliver(controls(16, limit));
    EXPECT_TRUE(vehicle.isLimiterButtonDown());
    EXPECT_EQ(vehicle.getController()->getRecordStream().str().size(), limit);

    server.reset();
    own.setVehicle(nullptr, -1);
    GameTestAccess::vehicles(game).clear();
}

TEST_F(ServerWithSoldiers, InteractionStreamsOfTheBlocksAroundTheSoldier) {
    start();
    NetProbe probe;
    ASSERT_EQ(join(probe), 0);
    interaction->getBlockStream(game.getBlockGrid().getBlockIndexOf(5, 5)) << "here";
    interaction->getBlockStream(game.getBlockGrid().getBlockIndexOf(7, 3)) << "corner";
    interaction->getBlockStream(game.getBlockGrid().getBlockIndexOf(8, 5)) << "too far";
    interaction->getGlobalStream() << "all";
    interaction->getPeerStream(1) << "mine";
    interaction->getPeerStream(2) << "theirs";
    server->sendInteractionStreams();
    Event streams = probe.next(pump());
    ASSERT_EQ(streams.kind, Event::RECEIVED);

    std::string expected = payloadOf({Network::MESSAGE_INTERACTION_STREAMS, 27});
    for (int32_t row = 3; row <= 7; ++row) {
        for (int32_t column = 3; column <= 7; ++column)
            appendString(expected, row == 5 && column == 5 ? "here" : row == 3 && column == 7 ? "corner" : "");
    }
    appendString(expected, "all");
    appendString(expected, "mine");
    EXPECT_EQ(streams.payload, expected);
    EXPECT_EQ(interaction->getBlockStream(game.getBlockGrid().getBlockIndexOf(8, 5)).str(), "");
    EXPECT_EQ(interaction->getPeerStream(2).str(), "");
}

// The requested flag is the sixth byte of an object update.
TEST_F(ServerWithSoldiers, ABurstOfObjectUpdateRequestsIsAnsweredOnceBetweenScheduledUpdates) {
    NetProbe probe;
    accept(probe);
    // The game answers requests through its host.
    GameTestAccess::networkHost(game) = server.get();
    // The server's time stands still: no scheduled update comes between.
    const NetProbe::Pump still = [this] { server->update(0.0f); };
    auto requestedUpdates = [&] {
        int count = 0;
        for (Event event = probe.next(still, 300); event.kind == Event::RECEIVED; event = probe.next(still, 300)) {
            if (event.payload.substr(0, 4) == payloadOf({Network::MESSAGE_OBJECT_UPDATE}) && event.payload.size() > 5 &&
                event.payload[5] == 1)
                ++count;
        }
        return count;
    };
    capture.clear();
    probe.sendPayload(repeatedInput(GameInput::REQUEST_OBJECT_UPDATE, 200));
    EXPECT_EQ(requestedUpdates(), 1);
    EXPECT_LT(capture.lines().size(), 10u) << "no line per request";
    probe.sendPayload(repeatedInput(GameInput::REQUEST_OBJECT_UPDATE, 1));
    EXPECT_EQ(requestedUpdates(), 0);

    // The machine's next scheduled update opens the next period.
    EXPECT_TRUE(server->sendObjectUpdate(1, 0, false));
    probe.sendPayload(repeatedInput(GameInput::REQUEST_OBJECT_UPDATE, 200));
    EXPECT_EQ(requestedUpdates(), 1);
    // Vehicle updates do not.
    server->sendObjectUpdate(1, 1, false);
    EXPECT_FALSE(server->sendObjectUpdate(1, 0, true));
}

TEST_F(ServerWithSoldiers, RespawnRequestsOfALivingSoldierAddLittleToTheLog) {
    NetProbe probe;
    accept(probe);
    // The flood's bytes are over a client's allowance: what is tested here
    // is what the ones taken make the server log.
    server->setIngressClock(ampleClock);
    capture.clear();
    // Each packet is about a kilobyte on the wire.
    const std::string flood = repeatedInput(GameInput::RESPAWN, 50000);
    const int handledBefore = server->handled;
    for (int i = 0; i < 20; ++i)
        probe.sendPayload(flood);
    for (int i = 0; i < 60000 && server->handled < handledBefore + 20; ++i)
        probe.next(pump(), 1);
    ASSERT_EQ(server->handled, handledBefore + 20);
    size_t bytes = 0;
    for (const std::string& line : capture.lines())
        bytes += line.size() + 1;
    EXPECT_LT(bytes, 100u * 1024u);
    EXPECT_TRUE(capture.contains("WARNING: respawn user character, machine id 1, still alive, skipping"));

    // What was held back is counted when the peer leaves at the latest.
    probe.disconnect();
    for (int i = 0; i < 1000 && server->isSlotOccupied(0); ++i) {
        server->update(0.001f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(server->isSlotOccupied(0));
    EXPECT_TRUE(capture.containsText(" lines from peer index 0 suppressed"));
}

TEST(GameServer, BusyPortLeavesTheGameOffline) {
    LogCapture capture;
    enet_initialize();
    ENetAddress address{};
    address.host = TestSupport::TestServer::loopback();
    ENetHost* squatter = nullptr;
    for (address.port = 41235; !squatter && address.port < 41335; ++address.port)
        squatter = enet_host_create(&address, 1, 1, 0, 0);
    ASSERT_NE(squatter, nullptr);

    Game game(nullptr);
    ServerSettings settings;
    settings.server_port = squatter->address.port;
    game.startServer(settings, true, true);
    EXPECT_FALSE(game.isOnline());
    EXPECT_FALSE(game.isServer());
    EXPECT_TRUE(capture.contains("start server"));
    // The port and the system's reason, for the operator who has to free it.
    const std::string reason = "port " + std::to_string(settings.server_port) + ": " + std::strerror(EADDRINUSE);
    EXPECT_TRUE(capture.contains("ERROR, enet_host_create server failed, " + reason));
    EXPECT_EQ(game.getServerStartFault(), reason);
    enet_host_destroy(squatter);
}

}  // namespace
