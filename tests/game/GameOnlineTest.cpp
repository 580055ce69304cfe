/*
 * Takes a real game online as a server and back offline, and checks what each change does to the
 * recording modes, the user slots, the profile files and the profile service client. The fixture
 * lends the game its interaction and input, and each test adjusts the shared settings before
 * starting the server. The last test connects a network probe and compares the bytes of a flushed
 * event message.
 */
#include "game/Game.h"

#include "app/AppData.h"
#include "app/Application.h"
#include "core/FileUtil.h"
#include "network/GameInput.h"
#include "network/Interaction.h"
#include "network/Packet.h"
#include "network/Server.h"
#include "progression/ProfileManager.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "tests/support/Bytes.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NetProbe.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A game of an application whose user data folder is a fresh working
// folder, with its own interaction and game input.
struct GameOnlineTest : ::testing::Test {
    // The game starts with one machine slot, the number a stop returns to. Port 0 lets the system
    // choose a free port, so a client has to ask the server for the bound one.
    GameOnlineTest() {
        GameTestAccess::addMachines(game, 1);
        GameTestAccess::interaction(game) = &interaction;
        GameTestAccess::gameInput(game) = &input;
        input.setGame(&game);
        settings.server_port = 0;
        settings.register_in_serverlist = false;
    }
    // The stop also covers tests that end with the server still running. The interaction and the
    // input are declared after the game and so destroyed before it, which is why their pointers
    // are cleared here.
    ~GameOnlineTest() override {
        game.stopOnline(false);
        GameTestAccess::interaction(game) = nullptr;
        GameTestAccess::gameInput(game) = nullptr;
    }
    std::string profile() { return application.appData()->profilesFolder() + "a.profile"; }
    // Serving switches only the recording of interactions, character controls and vehicle
    // controls. Applying stays on in both states, and the game input never records.
    void expectModes(bool server) {
        EXPECT_TRUE(interaction.isApplying());
        EXPECT_EQ(interaction.isRecording(), server);
        EXPECT_TRUE(input.isApplying());
        EXPECT_FALSE(input.isRecording());
        EXPECT_TRUE(game.isApplyingCharacterControls());
        EXPECT_EQ(game.isRecordingCharacterControls(), server);
        EXPECT_TRUE(game.isApplyingVehicleControls());
        EXPECT_EQ(game.isRecordingVehicleControls(), server);
        EXPECT_FALSE(game.isSlaveMode());
    }

    TestSupport::LogCapture capture;
    // Declared before the application so that the fresh folder is in place when the application is
    // built, and the profile files end up there.
    TestSupport::TempFolder folder{true};
    Application application;
    Game game{&application};
    // The tests' events go to the fallback stream: no grid is needed.
    Interaction interaction{&game};
    GameInput input;
    ServerSettings settings;
};

TEST_F(GameOnlineTest, AServerRecordsUntilItStopsAndKeepsOneSlot) {
    expectModes(false);
    game.startServer(settings, true, true);
    ASSERT_TRUE(game.isServer());
    EXPECT_TRUE(capture.contains("start server"));
    EXPECT_TRUE(capture.contains("server ready"));
    expectModes(true);
    EXPECT_EQ(game.getProfileManager()->getProfileServer(), nullptr);
    EXPECT_EQ(game.getPeerPing(1), -1.0f);
    EXPECT_EQ(game.getHostStatusText(1), "");

    UserInitData user(true);
    user.name = "A";
    // Writing slot 3 grows the list from one entry to four, slots 0 to 3, which gives the stop
    // something to shrink.
    game.setUserInitData(3, user);
    ASSERT_EQ(game.getUserInitData().size(), 4u);

    game.stopOnline(false);
    EXPECT_FALSE(game.isOnline());
    EXPECT_TRUE(capture.contains("stopping server"));
    expectModes(false);
    // All four per-user lists must shrink together to the single local slot, since they share the
    // same index.
    EXPECT_EQ(game.getUserInitData().size(), 1u);
    EXPECT_EQ(game.getUserCharacters().size(), 1u);
    EXPECT_EQ(game.getUserStats().size(), 1u);
    EXPECT_EQ(game.getUserMatchStats().size(), 1u);
    // Offline the accessors answer their defaults.
    EXPECT_EQ(game.getPing(), 0.0f);
    EXPECT_EQ(game.getPeerPing(1), -1.0f);
    EXPECT_EQ(game.getLastDisconnectReason(), 0u);
}

TEST_F(GameOnlineTest, MatchPersistencyDeletesTheProfilesAtStartAndStop) {
    struct Case {
        int32_t persistency;
        bool deleted;
    };
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, false}}) {
        settings.persistency = c.persistency;
        folder.write(profile(), "x");
        game.startServer(settings, true, true);
        EXPECT_EQ(!fileExists(profile()), c.deleted) << c.persistency;
        // Written again because the start may already have deleted the first file; the stop then
        // has one of its own to delete or keep.
        folder.write(profile(), "x");
        game.stopOnline(false);
        EXPECT_EQ(!fileExists(profile()), c.deleted) << c.persistency;
    }
}

// The players connected at a stop keep what they played, as a leave keeps
// it; the match persistency clears it after them as it clears every profile.
TEST_F(GameOnlineTest, AStopSavesItsConnectedPlayersBeforeTheMatchPersistencyClearsThem) {
    struct Case {
        int32_t persistency;
        bool kept;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, true}}) {
        settings.persistency = c.persistency;
        game.startServer(settings, true, true);
        UserInitData user(true);
        user.name = "EAGLE";
        game.setUserInitData(2, user);
        Person person;
        Character soldier;
        soldier.setPerson(&person);
        game.setUserCharacter(2, &soldier);
        // The stored name is built from the user name and the slot number, and the profile and the
        // person each get a file with their own extension.
        const std::string stored = application.appData()->profilesFolder() +
                                   game.getProfileManager()->getProfileFileName(ProfileKey("EAGLE", 2));

        game.stopOnline(false);
        // The person is a local of this loop, so it is detached from the soldier before both go
        // out of scope.
        soldier.setPerson(nullptr);
        EXPECT_EQ(fileExists(stored + ProfileManager::PROFILE_EXTENSION), c.kept) << c.persistency;
        EXPECT_EQ(fileExists(stored + ProfileManager::PERSON_EXTENSION), c.kept) << c.persistency;
    }
}

TEST_F(GameOnlineTest, ARealmStartsTheProfileServiceClient) {
    // The realm is what sets this apart from the plain server test, where the profile server stays
    // null. A stop removes the client again.
    settings.realm = "REALM";
    settings.profile_server_url = "http://127.0.0.1:9/";
    game.startServer(settings, true, true);
    ASSERT_NE(game.getProfileManager()->getProfileServer(), nullptr);
    game.stopOnline(false);
    EXPECT_EQ(game.getProfileManager()->getProfileServer(), nullptr);
}

// The map change commands record the change and stop the server before the
// update ends that would send it: the flush puts it on the wire at once.
TEST_F(GameOnlineTest, FlushedInteractionEventsLeaveWithoutAnUpdate) {
    using Event = TestSupport::NetProbe::Event;
    game.startServer(settings, true, true);
    auto* server = dynamic_cast<Network::Server*>(game.getNetworkHost());
    ASSERT_NE(server, nullptr);
    TestSupport::NetProbe player;
    // Client and server share one thread, so the probe has to run the server's service while it
    // waits, or the connection would never complete.
    const TestSupport::NetProbe::Pump serve = [server] { server->service(); };
    ASSERT_TRUE(player.connect(uint16_t(server->getBoundPort()), serve));
    // The first message after connecting is taken off here, so the next one read is the flushed
    // event.
    ASSERT_EQ(player.next(serve).kind, Event::RECEIVED);
    GameTestAccess::addMachines(game, 2);
    // Gives the probe's machine a valid slot, so the flush has a stream to send it besides the
    // global one.
    GameTestAccess::userInitData(game)[1] = UserInitData(true);

    interaction.changeMap("media/packages/vanilla/maps/lobby", {}, "", {}, false);
    game.flushInteractionEvents();
    // Nothing services the server any more.
    const Event streams = player.next(nullptr);
    ASSERT_EQ(streams.kind, Event::RECEIVED);
    // Message 3 with the global stream (event 24: the map, no overlays, no
    // content id, no content items) and the machine's own, empty.
    std::string global = TestSupport::bytes({24});
    TestSupport::appendString(global, "media/packages/vanilla/maps/lobby");
    TestSupport::appendInt32(global, 0);
    TestSupport::appendString(global, "");
    TestSupport::appendInt32(global, 0);
    // The message is its type, the number of streams, here 2, and then each stream as a string.
    // The machine's own stream is sent even when empty.
    std::string expected;
    TestSupport::appendInt32(expected, Network::MESSAGE_INTERACTION_STREAMS);
    TestSupport::appendInt32(expected, 2);
    TestSupport::appendString(expected, global);
    TestSupport::appendString(expected, "");
    EXPECT_EQ(streams.payload, expected);
    // A flush empties the stream, so the next update does not send the map change a second time.
    EXPECT_TRUE(interaction.getGlobalStream().str().empty());
}

}  // namespace
