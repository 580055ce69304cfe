#include "game/Game.h"
#include "network/Packet.h"
#include "network/Server.h"
#include "tests/support/Bytes.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NetProbe.h"
#include "tests/support/NetworkTestAids.h"

#include <enet/enet.h>
#include <sys/ioctl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

using TestSupport::appendInt32;
using TestSupport::appendString;
using TestSupport::appendUInt64;

// Counts the payloads that reach the server's handling. Outside the
// anonymous namespace, as the fixture that holds it.
class IngressServer : public TestSupport::TestServer {
public:
    explicit IngressServer(int32_t maxPlayers = 8) : TestSupport::TestServer(true, maxPlayers) {}
    void handlePacket(Network::Packet& packet, int32_t peerIndex) override {
        ++handled;
        Network::Server::handlePacket(packet, peerIndex);
    }
    int handled = 0;
};

namespace {

std::string ingressAuthentication(const std::string& name, const std::string& rid) {
    std::string out;
    appendInt32(out, Network::MESSAGE_AUTHENTICATION);
    appendInt32(out, 1);
    appendInt32(out, 118);
    appendString(out, name);
    appendString(out, "digest");
    appendUInt64(out, 7);
    out.push_back('\0');
    appendString(out, rid);
    return out;
}

// Controls with no entries, filled up to the size with bytes nobody reads.
std::string ingressControls(size_t size) {
    std::string out;
    appendInt32(out, Network::MESSAGE_CONTROLS);
    appendInt32(out, 0);
    appendInt32(out, 0);
    out.resize(std::max(size, out.size()), '\0');
    return out;
}

// Game input whose one string holds filler codes, the payload that size.
std::string ingressInput(size_t size) {
    std::string out;
    appendInt32(out, Network::MESSAGE_GAME_INPUT_STREAM);
    appendString(out, std::string(size - 8, '\xFF'));
    return out;
}

// The payload's envelope as ENet hands it over from the peer.
void receiveFrom(IngressServer& server, ENetPeer* peer, const std::string& payload) {
    const std::string envelope = Network::compressPayload(payload.data(), payload.size());
    ENetEvent event{};
    event.type = ENET_EVENT_TYPE_RECEIVE;
    event.peer = peer;
    event.packet = enet_packet_create(envelope.data(), envelope.size(), 0);
    server.receive(event);
}

// The ingress clock of the tests that step the server's allowances.
double ingressNow = 0.0;
double ingressClock() { return ingressNow; }

std::string ofType(int32_t type, size_t size) {
    std::string out;
    appendInt32(out, type);
    out.resize(size, '\0');
    return out;
}

}  // namespace

// Outside the anonymous namespace: the tests derive from it.
struct ServerIngress : ::testing::Test {
    ServerIngress() {
        GameTestAccess::addMachines(game, 4);
        server.init(&game);
        ingressNow = 100.0;
        server.setIngressClock(ingressClock);
    }
    ~ServerIngress() override { server.releaseAll(); }

    void receive(const std::string& payload) { receiveFrom(server, fake[0], payload); }
    // The allowances refill in real time, whatever the game's steps.
    void wait(float seconds) {
        ingressNow += seconds;
        server.update(seconds);
    }
    // A fresh peer in slot 0: as the server's connect handling leaves it.
    void freshPeer() {
        if (server.isSlotOccupied(0))
            server.releaseAll();
        server.adopt(fake[0]);
        server.onDisconnected(0, 0);
    }
    // A message of no bytes at all.
    void receiveEmpty() {
        ENetEvent event{};
        event.type = ENET_EVENT_TYPE_RECEIVE;
        event.peer = fake[0];
        event.packet = enet_packet_create(nullptr, 0, 0);
        server.receive(event);
    }

    TestSupport::LogCapture capture;
    Game game{nullptr};
    IngressServer server;
    TestSupport::FakePeers fake{1};
};

TEST_F(ServerIngress, EachStateTakesOnlyItsMessagesUpToTheirLargestLegalSize) {
    using Network::Server;
    const std::string longName(500 * 1024, 'N');
    const std::string longRid =
        ingressAuthentication("PLAYER", std::string(Server::AUTHENTICATION_PAYLOAD_LIMIT, 'r'));
    struct Case {
        const char* name;
        bool accepted;
        std::string payload;
        bool handled;
        // -1: the peer stays.
        int32_t reason;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"authentication", false, ingressAuthentication("PLAYER", "rid"), true, -1, ""},
        {"a type nobody reads, 1 MiB, before authentication", false, ofType(9, Network::SERVER_PAYLOAD_LIMIT), false,
         5, "WARNING, message 9 out of turn from peer index 0, disconnecting"},
        {"a welcome from a client", false, ofType(Network::MESSAGE_WELCOME, 8), false, 5,
         "WARNING, message 5 out of turn from peer index 0, disconnecting"},
        {"an authentication with a name of 500 KiB", false, ingressAuthentication(longName, "rid"), false, 9,
         "Client not accepted, username of 512000 bytes"},
        {"an authentication with a long rid", false, longRid, false, 2,
         "WARNING, message 6 of " + std::to_string(longRid.size()) +
             " bytes from peer index 0 is over its limit of 4096, disconnecting"},
        {"small controls before the resource setup", false, ingressControls(12), true, 5,
         "WARNING, message 2 out of turn from peer index 0, disconnecting"},
        {"large controls before the resource setup", false,
         ingressControls(Server::AUTHENTICATION_PAYLOAD_LIMIT + 1), false, 5,
         "WARNING, message 2 out of turn from peer index 0, disconnecting"},
        {"a type nobody reads from a player", true, ofType(9, Network::SERVER_PAYLOAD_LIMIT), false, -1, ""},
        {"the largest controls", true, ingressControls(Server::CONTROLS_PAYLOAD_LIMIT), true, -1, ""},
        {"controls a byte over", true, ingressControls(Server::CONTROLS_PAYLOAD_LIMIT + 1), false, 2,
         "WARNING, message 2 of 65537 bytes from peer index 0 is over its limit of 65536, disconnecting"},
        {"the largest game input", true, ingressInput(Server::GAME_INPUT_PAYLOAD_LIMIT), true, -1, ""},
        {"game input a byte over", true, ingressInput(Server::GAME_INPUT_PAYLOAD_LIMIT + 1), false, 2,
         "WARNING, message 4 of 262145 bytes from peer index 0 is over its limit of 262144, disconnecting"},
        {"a large authentication from a player", true, longRid, false, 5,
         "WARNING, message 6 out of turn from peer index 0, disconnecting"},
    };
    for (const Case& c : cases) {
        freshPeer();
        if (c.accepted) {
            receive(ingressAuthentication("PLAYER", "rid"));
            ASSERT_TRUE(server.isAccepted(0)) << c.name;
        }
        capture.clear();
        const int handledBefore = server.handled;
        receive(c.payload);
        EXPECT_EQ(server.handled > handledBefore, c.handled) << c.name;
        EXPECT_EQ(server.isSlotOccupied(0), c.reason < 0) << c.name;
        if (c.reason >= 0) {
            EXPECT_EQ(server.getLastDisconnectReason(), uint32_t(c.reason)) << c.name;
        }
        if (!c.line.empty()) {
            EXPECT_TRUE(capture.contains(c.line)) << c.name;
        } else {
            EXPECT_TRUE(capture.lines().empty() || c.handled) << c.name;
        }
    }
}

TEST_F(ServerIngress, APeerPastItsBurstAndItsBytesASecondIsDisconnectedWithReasonThree) {
    using Network::Server;
    server.adopt(fake[0]);
    receive(ingressAuthentication("PLAYER", "rid"));
    ASSERT_TRUE(server.isAccepted(0));
    // The authentication's bytes are paid off.
    wait(1.0f);
    const std::string largest = ingressControls(Server::CONTROLS_PAYLOAD_LIMIT);
    struct Case {
        const char* name;
        // Seconds of the server's updates before the messages.
        float waited;
        int admitted;
    };
    for (const Case& c : {Case{"the burst at once", 0.0f, int(Server::INFLATED_BURST_BYTES / largest.size())},
                          Case{"a second later", 1.0f, int(Server::INFLATED_BYTES_PER_SECOND / largest.size())},
                          Case{"half a second later", 0.5f,
                               int(Server::INFLATED_BYTES_PER_SECOND / largest.size()) / 2}}) {
        wait(c.waited);
        const int handledBefore = server.handled;
        for (int i = 0; i < c.admitted; ++i)
            receive(largest);
        EXPECT_EQ(server.handled - handledBefore, c.admitted) << c.name;
        ASSERT_TRUE(server.isSlotOccupied(0)) << c.name;
    }
    capture.clear();
    receive(largest);
    EXPECT_FALSE(server.isSlotOccupied(0));
    EXPECT_EQ(server.getLastDisconnectReason(), uint32_t(Network::DISCONNECT_KICKED));
    EXPECT_TRUE(capture.contains("WARNING, messages of peer index 0 over " +
                                 std::to_string(Server::INFLATED_BYTES_PER_SECOND) + " bytes a second, disconnecting"));
}

// Messages count whatever they hold, ignored types and empty ones too: a
// peer past its burst and its rate is disconnected with reason 3.
TEST_F(ServerIngress, APeerPastItsBurstAndItsMessagesASecondIsDisconnectedWithReasonThree) {
    using Network::Server;
    server.adopt(fake[0]);
    receive(ingressAuthentication("PLAYER", "rid"));
    ASSERT_TRUE(server.isAccepted(0));
    const std::string ignored = ofType(9, 16);
    struct Case {
        const char* name;
        float waited;
        int admitted;
    };
    // The authentication took one of the burst.
    for (const Case& c : {Case{"the burst at once", 0.0f, int(Server::MESSAGE_BURST) - 1},
                          Case{"a second later", 1.0f, int(Server::MESSAGES_PER_SECOND)},
                          Case{"half a second later", 0.5f, int(Server::MESSAGES_PER_SECOND) / 2}}) {
        wait(c.waited);
        for (int i = 0; i < c.admitted; ++i) {
            if (i % 3 == 2)
                receiveEmpty();
            else
                receive(i % 3 ? ignored : ingressControls(12));
        }
        ASSERT_TRUE(server.isSlotOccupied(0)) << c.name;
    }
    capture.clear();
    receiveEmpty();
    EXPECT_FALSE(server.isSlotOccupied(0));
    EXPECT_EQ(server.getLastDisconnectReason(), uint32_t(Network::DISCONNECT_KICKED));
    EXPECT_TRUE(capture.contains("WARNING, messages of peer index 0 over 240 a second, disconnecting"));
}

// A player who leaves keeps what he had left of his allowances: back at once
// under his name from his address he goes on from there, however often he
// reconnects, while another player of that address starts with his own, and
// so does he once he has been gone long enough.
TEST_F(ServerIngress, APlayerBackAtOnceGoesOnFromWhatHeHadLeftAndOnlyHe) {
    using Network::Server;
    const std::string largest = ingressControls(Server::CONTROLS_PAYLOAD_LIMIT);
    // The authentication's bytes take a little of the first.
    const int fresh = int(Server::INFLATED_BURST_BYTES / largest.size()) - 1;
    struct Case {
        const char* name;
        double waited;
        const char* player;
        int handled;
    };
    for (const Case& c : {Case{"a player spends his burst", 0.0, "ANNA", fresh},
                          Case{"and comes back at once", 0.0, "ANNA", 0},
                          Case{"a housemate", 0.0, "BEN", fresh},
                          Case{"the first back after he was forgotten", Server::KEEP_SECONDS, "ANNA", fresh}}) {
        ingressNow += c.waited;
        server.adopt(fake[0]);
        receive(ingressAuthentication(c.player, "rid"));
        ASSERT_TRUE(server.isAccepted(0)) << c.name;
        const int handledBefore = server.handled;
        for (int i = 0; i < 20 && server.isSlotOccupied(0); ++i)
            receive(largest);
        EXPECT_FALSE(server.isSlotOccupied(0)) << c.name;
        EXPECT_EQ(server.handled - handledBefore, c.handled) << c.name;
    }
}

// Every allowance refills in real time: on a server that steps at a fifth of
// real time, a client sending 60 messages a second (our client's most) for
// twelve minutes is never dropped; counted in game time it would have been
// after some eleven.
TEST_F(ServerIngress, AllowancesRefillInRealTimeWhateverTheGamesSteps) {
    server.adopt(fake[0]);
    receive(ingressAuthentication("PLAYER", "rid"));
    ASSERT_TRUE(server.isAccepted(0));
    // Joined: else the wait for his join would end it first.
    GameTestAccess::userInitData(game)[1].setActive(true);
    const std::string envelope = Network::compressPayload(ingressControls(12).data(), 12);
    for (int tick = 0; tick < 12 * 60 * 60 && server.isSlotOccupied(0); ++tick) {
        ingressNow += 1.0 / 60.0;
        server.update(1.0f / 300.0f);
        ENetEvent event{};
        event.type = ENET_EVENT_TYPE_RECEIVE;
        event.peer = fake[0];
        event.packet = enet_packet_create(envelope.data(), envelope.size(), 0);
        server.receive(event);
    }
    EXPECT_TRUE(server.isSlotOccupied(0));
}

// Refused before anything of them is inflated: an envelope larger than any
// legal message's, and any message of a peer that has as much waiting in
// ENet's queue as it may have.
TEST_F(ServerIngress, EnvelopesPastTheLargestLegalOneAndPeersWithTooMuchWaitingAreDropped) {
    using Network::Server;
    std::mt19937 random(3);
    auto noise = [&](size_t size) {
        std::string text(size, '\0');
        for (char& byte : text)
            byte = char(random());
        return text;
    };
    // Game input of incompressible text: its envelope is about the largest a
    // legal message has.
    auto input = [&](size_t size) {
        std::string payload;
        appendInt32(payload, Network::MESSAGE_GAME_INPUT_STREAM);
        appendString(payload, noise(size - 8));
        return payload;
    };
    struct Case {
        const char* name;
        std::string payload;
        uint32_t waiting;
        int32_t reason;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"the largest legal game input", input(Server::GAME_INPUT_PAYLOAD_LIMIT), 0, -1, ""},
        {"a larger envelope", ofType(2, 8) + noise(300 * 1024), 0, 2, "is over the largest legal one, disconnecting"},
        {"a message with room left", ingressControls(12), Server::PEER_WAITING_BYTES - 100, -1, ""},
        {"a message with too much waiting", ingressControls(12), Server::PEER_WAITING_BYTES, 3,
         "WARNING, messages of peer index 0 waiting past 1048576 bytes, disconnecting"},
    };
    for (const Case& c : cases) {
        freshPeer();
        receive(ingressAuthentication("PLAYER", "rid"));
        ASSERT_TRUE(server.isAccepted(0)) << c.name;
        capture.clear();
        fake[0]->totalWaitingData = c.waiting;
        const int handledBefore = server.handled;
        receive(c.payload);
        fake[0]->totalWaitingData = 0;
        EXPECT_EQ(server.handled > handledBefore, c.reason < 0) << c.name;
        EXPECT_EQ(server.isSlotOccupied(0), c.reason < 0) << c.name;
        if (c.reason >= 0) {
            EXPECT_EQ(server.getLastDisconnectReason(), uint32_t(c.reason)) << c.name;
            EXPECT_TRUE(capture.containsText(c.line)) << c.name;
        }
    }
}

// With many peers, each may have the server inflate its share of the total,
// less than its own rate.
TEST(ServerIngressShare, ManyPeersShareWhatTheServerInflates) {
    using Network::Server;
    TestSupport::LogCapture capture;
    Game game(nullptr);
    GameTestAccess::addMachines(game, 17);
    IngressServer server(16);
    server.init(&game);
    ingressNow = 100.0;
    server.setIngressClock(ingressClock);
    TestSupport::FakePeers fake(16);
    auto receive = [&](int32_t index, const std::string& payload) {
        receiveFrom(server, fake[size_t(index)], payload);
    };
    for (int32_t i = 0; i < 16; ++i) {
        server.adopt(fake[size_t(i)]);
        std::string authentication = ingressAuthentication("PLAYER" + std::to_string(i), "rid");
        authentication[4] = char(i + 1);
        receive(i, authentication);
        ASSERT_TRUE(server.isAccepted(i)) << i;
    }
    // The shares are taken at the update.
    server.update(1.0f);
    const uint32_t share = Server::INFLATED_TOTAL_BYTES_PER_SECOND / 16;
    ASSERT_LT(share, Server::INFLATED_BYTES_PER_SECOND);
    ASSERT_GE(share, Server::INFLATED_SHARE_FLOOR);
    // The burst holds the largest legal message at least.
    const uint32_t burst = std::max(2 * share, Server::GAME_INPUT_PAYLOAD_LIMIT);
    const std::string largest = ingressControls(Server::CONTROLS_PAYLOAD_LIMIT);
    for (int i = 0; i < int(burst / largest.size()); ++i)
        receive(3, largest);
    EXPECT_TRUE(server.isSlotOccupied(3));
    capture.clear();
    receive(3, largest);
    EXPECT_FALSE(server.isSlotOccupied(3));
    EXPECT_TRUE(capture.contains("WARNING, messages of peer index 3 over " + std::to_string(share) +
                                 " bytes a second, disconnecting"));
    EXPECT_TRUE(server.isSlotOccupied(4));
    server.releaseAll();
}

namespace {

// A client of its own beside an ingress server, accepted: its messages
// queued before one flush reach the server's socket in a few datagrams, all
// there at once.
struct IngressClient {
    explicit IngressClient(IngressServer& server) : server(server) {
        client = enet_host_create(nullptr, 1, 1, 0, 0);
        ENetAddress address{};
        address.host = TestSupport::TestServer::loopback();
        address.port = uint16_t(server.getBoundPort());
        peer = enet_host_connect(client, &address, 1, 0);
        for (int i = 0; i < 5000 && !accepted; ++i) {
            server.update(0.001f);
            server.flush();
            ENetEvent event;
            while (enet_host_service(client, &event, 1) > 0) {
                if (event.type != ENET_EVENT_TYPE_RECEIVE)
                    continue;
                const std::string payload = TestSupport::NetProbe::inflate(
                    std::string(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength));
                enet_packet_destroy(event.packet);
                if (payload.size() == 8 && payload[0] == Network::MESSAGE_WELCOME) {
                    send(ingressAuthentication("PLAYER", "rid"));
                    enet_host_flush(client);
                }
                accepted = accepted || (!payload.empty() && payload[0] == Network::MESSAGE_RESOURCE_SETUP);
            }
        }
    }
    ~IngressClient() {
        enet_peer_disconnect_now(peer, 0);
        enet_host_destroy(client);
    }
    void send(const std::string& payload, uint32_t flags = ENET_PACKET_FLAG_RELIABLE) {
        const std::string envelope = TestSupport::NetProbe::envelope(payload);
        ENetPacket* packet = enet_packet_create(envelope.data(), envelope.size(), flags);
        if (enet_peer_send(peer, 0, packet) != 0)
            enet_packet_destroy(packet);
    }

    IngressServer& server;
    ENetHost* client = nullptr;
    ENetPeer* peer = nullptr;
    bool accepted = false;
};

}  // namespace

TEST(ServerIngressService, OneServiceHandlesABoundedNumberOfEventsAndTheRestWaitsForTheNext) {
    using Network::Server;
    TestSupport::LogCapture capture;
    Game game(nullptr);
    IngressServer server;
    server.init(&game);
    IngressClient client(server);
    ASSERT_TRUE(client.accepted);
    const int sent = Server::SERVICE_EVENT_LIMIT + 200;
    const int handledBefore = server.handled;
    for (int i = 0; i < sent; ++i)
        client.send(ingressControls(12));
    enet_host_flush(client.client);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server.service();
    const int first = server.handled - handledBefore;
    // Whichever bound ends it, the event count or the time.
    EXPECT_GT(first, 0);
    EXPECT_LE(first, Server::SERVICE_EVENT_LIMIT);
    EXPECT_LT(first, sent);
    for (int i = 0; i < 2000 && server.handled - handledBefore < sent; ++i) {
        server.service();
        enet_host_service(client.client, nullptr, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(server.handled - handledBefore, sent);
    EXPECT_TRUE(server.isSlotOccupied(0));
}

// A service stopped by its bound with datagrams still in the socket reads
// them into ENet's queue: a backlog must not leave the kernel's buffer to
// fill up and drop every peer's datagrams.
TEST(ServerIngressService, AServiceStoppedByItsBoundStillReadsTheSocketToItsEnd) {
    using Network::Server;
    TestSupport::LogCapture capture;
    Game game(nullptr);
    IngressServer server;
    server.init(&game);
    IngressClient client(server);
    ASSERT_TRUE(client.accepted);
    const uint32_t receivedBefore = server.getEnetHost()->totalReceivedPackets;
    // More messages than a service handles, in a few datagrams, then
    // datagrams of one message each: more datagrams than ENet reads at once.
    // Unreliable, so that all go out without waiting for acknowledgements.
    for (int i = 0; i < Server::SERVICE_EVENT_LIMIT + 100; ++i)
        client.send(ingressControls(12), 0);
    enet_host_flush(client.client);
    for (int i = 0; i < 200; ++i) {
        client.send(ingressControls(12), 0);
        enet_host_flush(client.client);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int handledBefore = server.handled;
    server.service();
    EXPECT_LE(server.handled - handledBefore, Server::SERVICE_EVENT_LIMIT);
    // Past the 256 datagrams ENet reads at once, to the socket's end (the
    // kernel may have dropped some where its buffer is small).
    EXPECT_GT(server.getEnetHost()->totalReceivedPackets - receivedBefore, 256u);
    int waiting = -1;
    ASSERT_EQ(ioctl(server.getEnetHost()->socket, FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 0);
}
