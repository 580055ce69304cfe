/*
 * Checks how a client reads what a server sends it, from the Welcome through the resource setup to
 * the world messages. Most tests build payloads by hand and pass them to the packet handler, then
 * look at the machine ids, the disconnect reason and the log. The order matters: a Welcome gives a
 * provisional id, a matching setup turns it into the machine id and records the join requests, and
 * only then are world messages read. A final test runs the same exchange over a loopback
 * connection with a server that records the message types it gets.
 */
#include "game/Game.h"
#include "definitions/ContentTables.h"
#include "network/Client.h"
#include "network/GameInput.h"
#include "network/Packet.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NetProbe.h"
#include "tests/support/NetworkTestAids.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using Network::Client;
using TestSupport::appendInt32;
using TestSupport::appendString;
using TestSupport::appendUInt64;

namespace {

// The index is the peer's place at the server, counted from 0; the client's machine id is one
// more, so index 0 gives id 1.
std::string clientWelcome(int32_t index) {
    std::string out;
    appendInt32(out, Network::MESSAGE_WELCOME);
    appendInt32(out, index);
    return out;
}

// The defaults match the game of the fixture below, so a test changes just the field it is about
// and any refusal comes from that field.
struct ClientSetup {
    std::string map = "media/packages/vanilla/maps/lobby";
    std::vector<std::string> packages = {"vanilla"};
    std::string config;
    std::vector<uint64_t> items;
    std::string hash = "00000000";
};

// Each list is preceded by its count, and the tests that damage a message depend on this layout.
// The fixed 2 near the end is the lag mode the client logs.
std::string clientResourceSetup(const ClientSetup& setup) {
    std::string out;
    appendInt32(out, Network::MESSAGE_RESOURCE_SETUP);
    appendString(out, setup.map);
    appendInt32(out, int32_t(setup.packages.size()));
    for (const std::string& package : setup.packages)
        appendString(out, package);
    appendString(out, setup.config);
    appendInt32(out, int32_t(setup.items.size()));
    for (uint64_t item : setup.items)
        appendUInt64(out, item);
    appendInt32(out, 2);
    appendString(out, setup.hash);
    return out;
}

// A client of a game without content, fed the server's messages directly.
struct ClientPackets : ::testing::Test {
    ClientPackets() {
        // The server's package and map exist here; others do not.
        std::filesystem::create_directories("media/packages/vanilla/maps/lobby");
        // The game holds a plain pointer to the fixture's input and doesn't own it.
        GameTestAccess::gameInput(game) = &input;
        input.setGame(&game);
        game.setMapResourceLocation("media/packages/vanilla/maps/lobby");
        // The game has one package more than the default setup names; that setup is still
        // accepted.
        game.setPackages({"vanilla", "local_extra"});
        client = std::make_unique<Client>();
        client->init(&game);
        game.switchClientModes();
    }
    ~ClientPackets() override {
        // The client goes before the input is detached. The pointer is then cleared because the
        // input is declared after the game and so destroyed first.
        client.reset();
        GameTestAccess::gameInput(game) = nullptr;
    }
    // The handler is called directly as if the bytes came from peer 0, so a test needs neither a
    // server nor any updates.
    void deliver(const std::string& payload) {
        Network::Packet packet(payload);
        client->handlePacket(packet, 0);
    }
    void welcomeAndSetUp(const ClientSetup& setup = ClientSetup()) {
        deliver(clientWelcome(0));
        deliver(clientResourceSetup(setup));
    }
    // All three must hold: a client that ended for another reason, or that kept its machine id,
    // doesn't count.
    bool endedWithContentMismatch() const {
        return client->isTerminated() && client->getLastDisconnectReason() == Network::DISCONNECT_CONTENT_MISMATCH &&
               client->getMachineId() == -1;
    }

    TestSupport::LogCapture capture;
    TestSupport::TempFolder folder{true};
    Game game{nullptr};
    GameInput input;
    std::unique_ptr<Client> client;
};

// Ids run from 1 to 254. Index 253 gives 254 and passes; 254 would give 255 and -1 would give 0,
// and both end the connection.
TEST_F(ClientPackets, WelcomeIndexesOutsideTheMachineIdsEndTheConnection) {
    struct Case {
        std::string payload;
        int32_t welcomeMachineId;
        std::string line;
    };
    // Six bytes hold the type and half of the index. The log then names id 1, which is in range,
    // so it is the short read that must be refused and not the value.
    const std::string cut = clientWelcome(0).substr(0, 6);
    for (const Case& c : {Case{clientWelcome(0), 1, "Welcome received, our peer index at server = 0, machine id = 1"},
                          Case{clientWelcome(253), 254, "Welcome received, our peer index at server = 253, machine id = 254"},
                          Case{clientWelcome(254), -1, "invalid machine id 255"},
                          Case{clientWelcome(-1), -1, "invalid machine id 0"},
                          Case{clientWelcome(-2147483647 - 1), -1, "invalid machine id -2147483647"},
                          Case{cut, -1, "invalid machine id 1"}}) {
        // A refused client stays ended, so every case starts with a fresh one and an empty log.
        client = std::make_unique<Client>();
        client->init(&game);
        capture.clear();
        deliver(c.payload);
        EXPECT_TRUE(capture.contains(c.line)) << c.line;
        EXPECT_EQ(client->getWelcomeMachineId(), c.welcomeMachineId) << c.line;
        EXPECT_EQ(client->isTerminated(), c.welcomeMachineId < 0) << c.line;
        if (c.welcomeMachineId < 0) {
            EXPECT_EQ(client->getLastDisconnectReason(), Network::DISCONNECT_CONTENT_MISMATCH);
        } else {
            EXPECT_TRUE(capture.contains("sending authentication data for server"));
        }
    }
}

// After a matching setup the id moves from the provisional field, which returns to -1, to the
// machine id.
TEST_F(ClientPackets, MatchingSetupJoinsAndRecordsTheJoinRequests) {
    welcomeAndSetUp();
    EXPECT_TRUE(capture.contains("Resource setup received"));
    EXPECT_TRUE(capture.contains("game reset"));
    EXPECT_TRUE(capture.contains("* lag mode=2"));
    EXPECT_FALSE(client->isTerminated());
    EXPECT_EQ(client->getMachineId(), 1);
    EXPECT_EQ(client->getWelcomeMachineId(), -1);
    EXPECT_TRUE(client->isJoined());

    // The same four requests as recorded by the game input itself.
    GameInput expected;
    // Recording without applying makes the calls below write to the stream and nothing else. The
    // order of the four must be the client's, as the streams are compared byte for byte.
    expected.setApplying(false);
    expected.setRecording(true);
    expected.join(1, client->getSettings().user, ContentTables::getGameVersion(), false);
    expected.respawn(1, false);
    expected.requestUserStats(1, true, false);
    expected.requestServerSettings(1, false);
    EXPECT_EQ(input.getStream().str(), expected.getStream().str());
    EXPECT_FALSE(input.getStream().str().empty());
    // Sent (to no server here) and emptied with the frame state.
    client->sendFrameState();
    EXPECT_TRUE(input.getStream().str().empty());
}

// A wrong hash ends the connection at once, while a missing map or package first leads to an
// attempt to reload. That fails here, so all three cases end with the same reason.
TEST_F(ClientPackets, SetupsThatDoNotMatchEndOrReload) {
    struct Case {
        std::string name;
        ClientSetup setup;
        std::vector<std::string> lines;
    };
    ClientSetup otherHash;
    otherHash.hash = "C2412435";
    ClientSetup missingMap;
    missingMap.map = "media/packages/vanilla/maps/nowhere";
    // This is the one case that lists an item, so it is the one that shows the items reaching the
    // list of missing content.
    missingMap.items = {7};
    ClientSetup missingPackage;
    missingPackage.packages = {"vanilla", "nope"};
    for (const Case& c :
         {Case{"hash",
               otherHash,
               {"game resource content mismatch, disconnect; try verifying game files in Steam? remove local hacks?"}},
          Case{"map",
               missingMap,
               {"Server overlay enabled: vanilla", "Incorrect content package, changing and reconnecting",
                "Map media/packages/vanilla/maps/nowhere not found\n", "can't reload, disconnect"}},
          Case{"package",
               missingPackage,
               {"Server overlay enabled: nope", "Package nope not found\n", "can't reload, disconnect"}}}) {
        client = std::make_unique<Client>();
        client->init(&game);
        capture.clear();
        welcomeAndSetUp(c.setup);
        for (const std::string& line : c.lines)
            EXPECT_TRUE(capture.contains(line)) << c.name << ": " << line;
        EXPECT_TRUE(endedWithContentMismatch()) << c.name;
        EXPECT_EQ(client->getMissingContentItems(), c.name == "hash" ? std::vector<uint64_t>() : c.setup.items)
            << c.name;
    }
}

// These setups must be turned down while they are being read. The log is checked for the lines of
// a reset and a reload, since ending the connection after either would be too late.
TEST_F(ClientPackets, HostileSetupsEndTheConnectionBeforeAnythingIsReset) {
    struct Case {
        std::string name;
        std::string payload;
    };
    ClientSetup climbing;
    climbing.map = "media/packages/../../../etc";
    ClientSetup absolute;
    absolute.packages = {"/etc"};
    ClientSetup control;
    // The explicit length of 8 keeps the zero byte inside the name; without it the name would be
    // just "van".
    control.packages = {std::string("van\0illa", 8)};
    std::string huge;
    appendInt32(huge, Network::MESSAGE_RESOURCE_SETUP);
    appendString(huge, "media/packages/vanilla/maps/lobby");
    // The package count is negative and nothing follows it, so it must not be used as a size.
    appendInt32(huge, -1);
    const std::string valid = clientResourceSetup(ClientSetup());
    for (const Case& c : {Case{"climbing", clientResourceSetup(climbing)},
                          Case{"absolute", clientResourceSetup(absolute)},
                          Case{"control", clientResourceSetup(control)}, Case{"count", huge},
                          Case{"cut", valid.substr(0, valid.size() - 3)}}) {
        client = std::make_unique<Client>();
        client->init(&game);
        // The Welcome comes first so that the refusal is due to the setup itself and not to a
        // missing Welcome.
        deliver(clientWelcome(0));
        capture.clear();
        deliver(c.payload);
        EXPECT_TRUE(endedWithContentMismatch()) << c.name;
        EXPECT_FALSE(capture.contains("game reset")) << c.name;
        EXPECT_FALSE(capture.contains("request reload")) << c.name;
    }
    // A setup that answers no Welcome of ours.
    client = std::make_unique<Client>();
    client->init(&game);
    deliver(valid);
    EXPECT_TRUE(endedWithContentMismatch());
}

// Before the setup a world message has no effect, even one too short to read; after it, the same
// kind of damage ends the connection.
TEST_F(ClientPackets, WorldMessagesWaitForTheSetupAndMustBeReadable) {
    std::string sync;
    appendInt32(sync, Network::MESSAGE_COMPLETE_SYNC);
    // The empty battle's own snapshot: a readable one.
    std::ostringstream snapshot;
    game.writeCompleteSync(snapshot);
    sync += snapshot.str();
    std::string peerState;
    appendInt32(peerState, Network::MESSAGE_CONTROLS);
    appendInt32(peerState, 0);
    for (int i = 0; i < 3; ++i)
        appendInt32(peerState, 0);
    appendInt32(peerState, 0);
    appendString(peerState, "");
    std::string streams;
    appendInt32(streams, Network::MESSAGE_INTERACTION_STREAMS);
    appendInt32(streams, 2);
    appendString(streams, "");
    appendString(streams, "");

    // Before the setup: ignored, whatever they hold.
    deliver(clientWelcome(0));
    for (const std::string& payload : {sync, peerState, streams, peerState.substr(0, 5)})
        deliver(payload);
    EXPECT_FALSE(capture.contains("Complete sync packet received"));
    EXPECT_TRUE(client->isFirstSnapshotPending());
    EXPECT_FALSE(client->isTerminated());

    deliver(clientResourceSetup(ClientSetup()));
    deliver(sync);
    EXPECT_TRUE(capture.contains("Complete sync packet received"));
    EXPECT_FALSE(client->isFirstSnapshotPending());
    deliver(peerState);
    deliver(streams);
    EXPECT_FALSE(client->isTerminated());

    struct Case {
        std::string name;
        std::string payload;
    };
    std::string tooMany = streams;
    // The count follows the four bytes of the type. It is written low byte first, so it now claims
    // five streams while the message still holds two.
    tooMany.replace(4, 4, std::string("\x05\x00\x00\x00", 4));
    std::string negative = peerState;
    // Four bytes of FF make the count -1.
    negative.replace(4, 4, std::string("\xFF\xFF\xFF\xFF", 4));
    std::string update;
    appendInt32(update, Network::MESSAGE_OBJECT_UPDATE);
    for (const Case& c : {Case{"streams beyond the bytes", tooMany}, Case{"negative count", negative},
                          Case{"peer state cut", peerState.substr(0, peerState.size() - 2)},
                          Case{"update without kind", update}}) {
        client = std::make_unique<Client>();
        client->init(&game);
        welcomeAndSetUp();
        // Makes sure the client had joined without trouble, so that the end checked below is the
        // work of the damaged message.
        ASSERT_FALSE(client->isTerminated()) << c.name;
        deliver(c.payload);
        EXPECT_TRUE(endedWithContentMismatch()) << c.name;
    }
}

// No game, settings or connection is given, so these calls must manage without a server peer.
TEST(ClientTexts, PingAndTrafficWithoutAServer) {
    Client client;
    EXPECT_EQ(client.getPeerPing(0), 0.0f);
    EXPECT_EQ(client.getPeerPing(3), -1.0f);
    EXPECT_EQ(client.getStatusText(0), "");
    EXPECT_EQ(client.getTrafficText(), "0 / 0");
}

// Keeps the type of every payload the server handles.
class ClientTypeRecordingServer : public TestSupport::TestServer {
public:
    void handlePacket(Network::Packet& packet, int32_t peerIndex) override {
        // Recorded before the server handles the packet, so a message it refuses is kept too. The
        // type is taken from the lowest byte, which is enough for types below 256, and a payload
        // too short for a type gives -1.
        types.push_back(packet.stream.str().size() >= 4 ? int32_t(uint8_t(packet.stream.str()[0])) : -1);
        Network::Server::handlePacket(packet, peerIndex);
    }
    std::vector<int32_t> types;
};

// Checks the condition after each round and gives up after three real seconds, so a lost
// connection fails the test instead of hanging it.
bool clientPumpUntil(const std::function<void()>& round, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
        round();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The inner block ends the client while the server and both games still exist.
TEST(ClientLoopback, WelcomedClientAuthenticatesJoinsAndSendsItsGameInput) {
    TestSupport::LogCapture capture;
    Game serverGame(nullptr);
    Game clientGame(nullptr);
    GameInput input;
    input.setGame(&clientGame);
    GameTestAccess::gameInput(clientGame) = &input;
    clientGame.switchClientModes();
    ClientTypeRecordingServer server;
    server.init(&serverGame);
    {
        Client client;
        client.init(&clientGame);
        ClientSettings settings;
        settings.server_address = "127.0.0.1";
        settings.server_port = server.getBoundPort();
        settings.user.name = "PLAYER";
        client.setSettings(settings);
        client.start();
        // The frame state is sent right after the client's update, so requests recorded while a
        // setup was handled leave in the same round, before the server is serviced.
        auto round = [&] {
            client.update(0.001f);
            client.sendFrameState();
            server.update(0.001f);
        };
        ASSERT_TRUE(clientPumpUntil(round, [&] { return server.types.size() >= 2; }));
        EXPECT_TRUE(capture.contains("Welcome received, our peer index at server = 0, machine id = 1"));
        EXPECT_TRUE(capture.contains("ok, send back resource setup"));
        EXPECT_TRUE(capture.contains("Resource setup received"));
        EXPECT_EQ(client.getMachineId(), 1);
        // The whole list is compared: authentication must come first and the game input next, with
        // nothing before or between them.
        EXPECT_EQ(server.types, (std::vector<int32_t>{Network::MESSAGE_AUTHENTICATION,
                                                      Network::MESSAGE_GAME_INPUT_STREAM}));
        EXPECT_TRUE(server.isAccepted(0));
        EXPECT_EQ(client.getStatusText(0).rfind("Ping ", 0), 0u);
        EXPECT_EQ(client.getPeerPing(3), -1.0f);
        // Gone at once: the server is not serviced while the client leaves.
        client.dropServerPeer();
    }
    // The input is declared after the game and destroyed before it, so the game must let go of it
    // first.
    GameTestAccess::gameInput(clientGame) = nullptr;
}

}  // namespace
