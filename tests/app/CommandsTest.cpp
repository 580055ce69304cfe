/*
 * Runs console commands end to end: a text line goes through CommandParser to a command, which
 * acts on a game control that records its calls and prints to a console that records its lines,
 * and the tests compare both records with the exact text expected. The fixture's run() empties
 * both records before a command, while settings placed on the control or the application last
 * until the test changes them. Many tests are tables of Case rows walked by one loop. The last
 * test drives a real Game instead of the recording control, and the first checks path containment
 * without the fixture.
 */
#include "app/Application.h"
#include "app/ApplicationMode.h"
#include "app/Call.h"
#include "app/commands/Command.h"
#include "app/commands/CommandParser.h"
#include "core/Digest.h"
#include "core/Log.h"
#include "game/Game.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingConsole.h"
#include "tests/support/RecordingGameControl.h"
#include "tests/support/ResourceGroup.h"
#include "tests/support/TempFolder.h"
#include "world/SurfaceRegistry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

namespace {

// Commands run through the parser against a recording game, in a fresh
// working folder, with the printed lines collected.
class CommandsTest : public ::testing::Test {
protected:
    CommandsTest() : folder(true), mode(&application) {
        auto recording = std::make_unique<TestSupport::RecordingConsole>();
        // The raw pointer has to be taken before the move, because the unique_ptr is empty
        // afterwards. The application then owns the console and the fixture only looks into it.
        console = recording.get();
        application.setConsole(std::move(recording));
    }

    // Executes one command line and returns a copy of what it printed. Both records are emptied
    // first, so a later check of control.calls speaks only of the latest run. The parser is built
    // anew for each line and carries nothing over, but fields such as control.online and
    // control.startSucceeds keep their values from one run to the next.
    Lines run(const std::string& line) {
        console->lines.clear();
        control.calls.clear();
        CommandParser parser(&control);
        parser.registerCommands(&mode);
        parser.execute(line);
        return console->lines;
    }

    // A map folder with the lobby's terrain.
    void writeMap(const std::string& path) {
        // The terrain is read from the source tree by a path built on ZKT_SOURCE_DIR, so it does
        // not depend on the working folder. The bare svg element gives a map that has an objects
        // file but names no material layers, so a test that needs layers writes its own
        // objects.svg over this one.
        const std::string lobby = std::string(ZKT_SOURCE_DIR) + "/media/packages/vanilla/maps/lobby/";
        folder.write(path + "/objects.svg", "<svg/>");
        for (const char* name : {"terrain.cfg", "terrain5_heightmap.png"})
            folder.write(path + "/" + name, TestSupport::readFileText(lobby + name));
    }

    // Declaration order matters here, since members are built from the top down and destroyed in
    // reverse. The log capture and the folder exist before the application and outlive it, and
    // mode takes the application's address, so it has to follow it.
    TestSupport::LogCapture logCapture;
    TestSupport::TempFolder folder;
    Application application;
    ApplicationMode mode;
    // Not owned. It stays usable as long as the application keeps the console it was given in the
    // constructor.
    TestSupport::RecordingConsole* console = nullptr;
    TestSupport::RecordingGameControl control;
};

// One table row: the command line, the lines it must print and the control calls it must make,
// each in order. An empty list is a claim too, namely that nothing was printed or called. The two
// lists are recorded apart, so a row says nothing about whether a line was printed before or after
// a call.
struct Case {
    std::string line;
    Lines printed;
    Lines calls;
};

// A parent step counts only when the whole step is "..", so "a..b/c" passes. The backslash row
// shows that it separates steps just as the slash does, and a leading slash is refused even
// without any parent step.
TEST(CommandPaths, OnlyRelativePathsWithoutParentStepsAreContained) {
    EXPECT_TRUE(isContainedPath("vanilla/maps/map1"));
    EXPECT_TRUE(isContainedPath(""));
    EXPECT_TRUE(isContainedPath("a..b/c"));
    EXPECT_FALSE(isContainedPath("/etc/maps"));
    EXPECT_FALSE(isContainedPath("vanilla/../../secret"));
    EXPECT_FALSE(isContainedPath(".."));
    EXPECT_FALSE(isContainedPath("vanilla\\..\\x"));
}

// Left-out arguments fall back to port 1234, name dedicated, rank 0 and registration on. The port
// is read as decimal, so 010 is 10 and not octal 8, and the rank is printed with six significant
// digits, so 0.1234567 shows as 0.123457. The third value in the recorded call is the registration
// flag: "false" turns it to 0 and skipNat to 1, while "yes" counts as true.
TEST_F(CommandsTest, StartServerReadsItsArgumentsInOrder) {
    // The fixed text between the rank and the registration flag, shared by the rows that get as
    // far as starting a server.
    const std::string tail = " (deprecated -- match initial_xp used instead), register_in_serverlist=";
    const Case cases[] = {
        {"start_server",
         {"Starting server, server_port=1234, server_name=dedicated, client_max_start_rank=0" + tail + "true",
          "Server started successfully"},
         {"startServer 1234 dedicated 1 wait=1 skipNat=0"}},
        {"start_server 010 front 0.1234567 false",
         {"Starting server, server_port=10, server_name=front, client_max_start_rank=0.123457" + tail + "false",
          "Server started successfully"},
         {"startServer 10 front 0 wait=1 skipNat=1"}},
        {"start_server 2000 front 0.5 yes",
         {"Starting server, server_port=2000, server_name=front, client_max_start_rank=0.5" + tail + "true",
          "Server started successfully"},
         {"startServer 2000 front 1 wait=1 skipNat=0"}},
        {"start_server 70000", {"Refusing server_port 70000, allowed 0 to 65535"}, {}},
        {"start_server -5", {"Refusing server_port -5, allowed 0 to 65535"}, {}},
    };
    for (const Case& c : cases) {
        // start_server is refused while the control is online, so a row must not inherit that
        // state from the start before it.
        control.online = false;
        EXPECT_EQ(run(c.line), c.printed) << c.line;
        EXPECT_EQ(control.calls, c.calls) << c.line;
    }
    // The refused rows made no call, so the settings looked at here are those of the row with port
    // 2000, the last start to reach the control.
    EXPECT_TRUE(control.startedServer.client_factions.empty());
}

// A failed start prints the announcement and then the failure, with the control's fault text added
// after a comma once there is one. When a server is already active the cancellation is the only
// line, so the command stops before announcing or calling anything.
TEST_F(CommandsTest, StartServerReportsFailureAndRefusesASecondServer) {
    control.startSucceeds = false;
    Lines printed = run("start_server");
    // ASSERT ends the test on a wrong size, so the index below can't read past the end of the
    // list.
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[1], "Server start failed");
    // A port that could not be opened is named with the reason.
    control.serverStartFault = "port 1234: Address already in use";
    EXPECT_EQ(run("start_server").back(), "Server start failed, port 1234: Address already in use");

    control.online = true;
    EXPECT_EQ(run("start_server 99"), Lines({"start_server cancelled, server already active"}));
    EXPECT_TRUE(control.calls.empty());
}

// Registration stays on, as the 1 after the name shows, and only skipNat changes from the 0 that a
// plain start_server gives. The application argument is therefore a second way to skip the helper,
// apart from turning registration off.
TEST_F(CommandsTest, StartServerSkipsTheNatHelperWhenTheCommandLineSaysSo) {
    application.arguments().push_back("skip_nat_server_usage");
    run("start_server");
    EXPECT_EQ(control.calls, Lines({"startServer 1234 dedicated 1 wait=1 skipNat=1"}));
}

TEST_F(CommandsTest, StartTesterConnectsOnceAndLeavesTheGameOffline) {
    // The address has no default: with the port alone the command does nothing and prints nothing.
    EXPECT_EQ(run("start_tester 1234"), Lines());
    EXPECT_EQ(run("start_tester 99999 127.0.0.1"), Lines({"Refusing server_port 99999, allowed 0 to 65535"}));
    EXPECT_TRUE(control.calls.empty());

    EXPECT_EQ(run("start_tester 4321 127.0.0.1"),
              Lines({"Starting tester, server_port=4321, server_address=127.0.0.1", "Server is reachable"}));
    // The connection is only a probe. Once the client start has succeeded the command goes offline
    // again, which also matters for the next run, because an online control makes start_tester
    // cancel.
    EXPECT_EQ(control.calls, Lines({"startClient 127.0.0.1:4321 wait=1 delay=1", "stopOnline"}));
    EXPECT_FALSE(control.online);
    EXPECT_TRUE(control.startedClient.skip_authentication);
    EXPECT_TRUE(control.startedClient.user.isActive());
    EXPECT_EQ(control.startedClient.user.name, "_GUORpxksp");
    // No password is configured, so no credential is sent.
    EXPECT_EQ(control.startedClient.user.digest, "");

    // With a failed start there is no connection to close, so stopOnline must be missing from the
    // calls.
    control.startSucceeds = false;
    EXPECT_EQ(run("start_tester 4321 127.0.0.1").back(), "Server not reachable");
    EXPECT_EQ(control.calls, Lines({"startClient 127.0.0.1:4321 wait=1 delay=1"}));

    control.online = true;
    EXPECT_EQ(run("start_tester 4321 127.0.0.1"), Lines({"start_tester cancelled, own server active"}));
}

// The digest is SHA-256 in hex over the tester's user name followed directly by the password from
// config.xml. The file is written after the application was built and changed again between the
// two runs, so the command must look at it on each run and not keep an earlier result.
TEST_F(CommandsTest, TheTesterSignsWithTheConfiguredPassword) {
    folder.write("config.xml", "<options><tester_password>k</tester_password></options>");
    run("start_tester 4321 127.0.0.1");
    std::string expected;
    // The two adjacent literals are joined by the compiler into one string, the name with the
    // password "k" right behind it.
    sha256Hex("_GUORpxksp" "k", expected);
    EXPECT_EQ(control.startedClient.user.digest, expected);

    // The file has to go first, because the next write needs config.xml to be a folder with a file
    // in it. The path then exists but can't be read as options, and the tester falls back to
    // sending no digest, as it does without a password.
    std::remove(folder.file("config.xml").c_str());
    folder.write("config.xml/kept", "");
    run("start_tester 4321 127.0.0.1");
    EXPECT_EQ(control.startedClient.user.digest, "");
}

// Stopping needs an active server, but restarting the match works offline as well. The restart
// hands the control's current match settings back to it: the third faction and its 4 bases are
// there to show that the whole faction list travels along, not just the plain fields.
TEST_F(CommandsTest, StopAndRestartServer) {
    EXPECT_EQ(run("stop_server"), Lines({"stop_server cancelled, server not active"}));
    EXPECT_TRUE(control.calls.empty());

    control.online = true;
    // Emptied so that the log check below can only be met by this stop and not by the cancelled
    // one before it.
    logCapture.clear();
    EXPECT_EQ(run("stop_server"), Lines({"Stopping server", "Server stopped"}));
    EXPECT_EQ(control.calls, Lines({"stopOnline"}));
    EXPECT_TRUE(logCapture.contains("stop_server"));

    control.online = false;
    control.matchSettings.max_soldiers = 77;
    control.matchSettings.factions.resize(3);
    control.matchSettings.factions[2].initial_occupied_bases = 4;
    EXPECT_EQ(run("restart_server"), Lines({"Restarting server", "Server restarted"}));
    EXPECT_EQ(control.calls, Lines({"restartMatch"}));
    EXPECT_EQ(control.startedMatch.max_soldiers, 77);
    ASSERT_EQ(control.startedMatch.factions.size(), 3u);
    EXPECT_EQ(control.startedMatch.factions[2].initial_occupied_bases, 4);
}

// The settings get one faction entry for each faction the control reports. The accuracy goes into
// each entry, but the starting areas only into faction 0: with three factions, "start_game 2"
// gives 2, 0 and 0.
TEST_F(CommandsTest, StartGameBuildsOneEntryPerFaction) {
    EXPECT_EQ(run("start_game"),
              Lines({"Starting game, initial_areas_faction0=0, ai_accuracy=0.94, max_soldiers=150, vehicles=true",
                     "Game started"}));
    EXPECT_EQ(control.calls, Lines({"startMatch user=0 0 '' 1"}));
    ASSERT_EQ(control.startedMatch.factions.size(), 2u);
    for (const FactionMatchSettings& faction : control.startedMatch.factions) {
        // The accuracy is a float, so it is compared with a tolerance of a few units in the last
        // place rather than exactly.
        EXPECT_FLOAT_EQ(faction.ai_accuracy, 0.94f);
        EXPECT_EQ(faction.initial_occupied_bases, 0);
    }
    EXPECT_EQ(control.startedMatch.max_soldiers, 150);
    EXPECT_TRUE(control.startedMatch.vehicles);

    control.factionCount = 3;
    run("start_game 2");
    ASSERT_EQ(control.startedMatch.factions.size(), 3u);
    EXPECT_EQ(control.startedMatch.factions[0].initial_occupied_bases, 2);
    EXPECT_EQ(control.startedMatch.factions[1].initial_occupied_bases, 0);
    EXPECT_EQ(control.startedMatch.factions[2].initial_occupied_bases, 0);

    // While online the same command restarts the running match instead of starting a new one, with
    // the new settings. The final 0 of the line switches vehicles off.
    control.online = true;
    EXPECT_EQ(run("start_game 1 0.5 20 0").front(),
              "Starting game, initial_areas_faction0=1, ai_accuracy=0.5, max_soldiers=20, vehicles=false");
    EXPECT_EQ(control.calls, Lines({"restartMatch"}));
    EXPECT_FLOAT_EQ(control.startedMatch.factions[2].ai_accuracy, 0.5f);
    EXPECT_FALSE(control.startedMatch.vehicles);
}

// The argument is taken below media/packages/, and the objects.svg of that folder is looked for
// after the request is announced. A path that leaves the packages folder is turned down earlier,
// so its cancellation is the only line printed.
TEST_F(CommandsTest, ChangeMapChecksTheMapAfterAnnouncingIt) {
    EXPECT_EQ(run("change_map"), Lines());
    EXPECT_EQ(run("change_map nowhere/maps/x"),
              Lines({"Map media/packages/nowhere/maps/x load requested",
                     "Map media/packages/nowhere/maps/x/objects.svg doesn't exist"}));
    EXPECT_FALSE(application.pendingModeChange().isRequested());

    for (const char* line : {"change_map ../../etc", "change_map /tmp/maps"}) {
        Lines printed = run(line);
        ASSERT_EQ(printed.size(), 1u) << line;
        // rfind with position 0 can match only at the very start, so this tests for a prefix and
        // leaves the reason after it open.
        EXPECT_EQ(printed[0].rfind("change_map cancelled", 0), 0u) << printed[0];
        EXPECT_TRUE(control.calls.empty());
    }
    EXPECT_FALSE(application.pendingModeChange().isRequested());
}

// Each row damages one file of an otherwise good map and expects the command to name that file and
// its fault. A refusal must leave no trace: no control call and no pending mode change, so the
// current game goes on.
TEST_F(CommandsTest, ChangeMapRefusesAMapWhoseTerrainWouldStopTheLoad) {
    writeMap("media/packages/test/maps/m1");
    struct Case {
        const char* file;
        std::string text;
        const char* fault;
    };
    // Taken from m1, which stays intact, because the rows below overwrite files in m2. The first
    // 20 bytes hold the PNG signature but break off inside the header chunk, so that file is
    // present and not empty, yet can't be decoded.
    const std::string png =
        TestSupport::readFileText(folder.file("media/packages/test/maps/m1/terrain5_heightmap.png"));
    const Case cases[] = {
        {"terrain.cfg", "PageSize=0\n", "terrain.cfg: page size 0 outside 2 to 8193"},
        {"terrain5_heightmap.png", png.substr(0, 20), "terrain5_heightmap.png: not a readable image"},
        {"terrain5_heightmap.png", "", "terrain5_heightmap.png: empty file"},
    };
    for (const Case& c : cases) {
        // Writes the good files again in each round, which undoes the damage of the row before.
        // Without it the second row would still carry the bad terrain.cfg of the first.
        writeMap("media/packages/test/maps/m2");
        folder.write(std::string("media/packages/test/maps/m2/") + c.file, c.text);
        EXPECT_EQ(run("change_map test/maps/m2"),
                  Lines({"Map media/packages/test/maps/m2 load requested",
                         std::string("change_map cancelled, map media/packages/test/maps/m2 unusable: ") + c.fault}));
        EXPECT_TRUE(control.calls.empty());
        EXPECT_FALSE(application.pendingModeChange().isRequested());
    }
}

TEST_F(CommandsTest, ChangeMapChecksTheAlphaTexturesWhereTheLoadReadsThem) {
    // Built before the resource group below and, as an earlier local, destroyed after it, so the
    // group has the engine around it for its whole life.
    TestSupport::EngineRoot root;
    // Alpha textures come from the general group, never from the map folder.
    const std::string png =
        TestSupport::readFileText(std::string(ZKT_SOURCE_DIR) + "/media/packages/vanilla/maps/lobby/terrain5_heightmap.png");
    folder.write("general/good.png", png);
    folder.write("general/cut.png", png.substr(0, 20));
    TestSupport::ResourceGroup general{"General", {folder.file("general")}};
    // A materials group with the layers out of order, 2 before 0 and 1. %1 and %2 stand for the
    // alpha files of layers 1 and 2. The alpha named by layer 0 exists nowhere, yet the last row
    // passes, so the base layer's alpha must not be looked up. The surface entry sets a friction
    // of 0.5, which the check must leave unapplied.
    const std::string layers =
        "<svg><g inkscape:label=\"materials\">"
        "<rect id=\"terrain_layer2\"><desc>index=2;alpha=%2</desc></rect>"
        "<rect id=\"terrain_layer0\"><desc>index=0;texture=base.png;alpha=never_read.png</desc></rect>"
        "<rect id=\"terrain_layer1\"><desc>index=1;alpha=%1</desc></rect>"
        "<rect id=\"surface_config1\"><desc>index=1;friction=0.5</desc></rect>"
        "</g></svg>";
    struct Case {
        const char* first;
        const char* second;
        const char* fault;
    };
    // Noted before any map is checked and compared again after the loop. The comparison can be
    // exact, because the value must be untouched rather than worked out again.
    const float friction = getSurfaceFriction(1);
    // The accepted row comes last because a pending request is not taken back within the loop.
    // Placed earlier, it could leave the request set when the refused rows are checked.
    const Case cases[] = {
        {"good.png", "cut.png", "cut.png: not a readable image"},
        {"missing.png", "good.png", "missing.png: file not found"},
        // Lying beside terrain.cfg is not where the load looks.
        {"good.png", "in_map.png", "in_map.png: file not found"},
        {"good.png", "good.png", nullptr},
    };
    for (const Case& c : cases) {
        writeMap("media/packages/test/maps/m3");
        // A good image in the wrong place: the in_map.png row must fail because of where the file
        // lies and not because of its content.
        folder.write("media/packages/test/maps/m3/in_map.png", png);
        std::string svg = layers;
        // Each placeholder occurs once in the template, and the file names put in hold no percent
        // sign, so the second search can't hit text inserted by the first.
        svg.replace(svg.find("%2"), 2, c.second);
        svg.replace(svg.find("%1"), 2, c.first);
        folder.write("media/packages/test/maps/m3/objects.svg", svg);
        Lines expected = {"Map media/packages/test/maps/m3 load requested"};
        // A null fault marks the accepted row, where the announcement is the whole output.
        if (c.fault)
            expected.push_back(std::string("change_map cancelled, map media/packages/test/maps/m3 unusable: ") + c.fault);
        EXPECT_EQ(run("change_map test/maps/m3"), expected);
        EXPECT_EQ(application.pendingModeChange().isRequested(), c.fault == nullptr) << c.second;
    }
    // The running game's surfaces are not the target map's.
    EXPECT_EQ(getSurfaceFriction(1), friction);
    // A file the load would stop on is refused as well.
    folder.write("media/packages/test/maps/m3/objects.svg", "<html/>");
    EXPECT_EQ(run("change_map test/maps/m3").back(),
              "change_map cancelled, map media/packages/test/maps/m3 unusable: objects.svg: no svg element");
}

// Offline the command leaves the control alone and only files a request with the application. The
// overlays are looked up under the full map path, printed one per line and passed on in the same
// order as packages. The game kind is carried over from the application, and there is no
// completion call since no server has to come back.
TEST_F(CommandsTest, ChangeMapOfflineRequestsTheNewMapWithItsOverlays) {
    writeMap("media/packages/test/maps/m1");
    control.overlays["media/packages/test/maps/m1"] = {"media/packages/extra", "media/packages/more"};
    application.setGameKind(Application::GAME_KIND_CAMPAIGN);
    EXPECT_EQ(run("change_map test/maps/m1"),
              Lines({"Map media/packages/test/maps/m1 load requested", "  Overlay: media/packages/extra",
                     "  Overlay: media/packages/more"}));
    EXPECT_TRUE(control.calls.empty());
    const PendingModeChange& pending = application.pendingModeChange();
    EXPECT_TRUE(pending.isRequested());
    EXPECT_EQ(pending.mapLocation, "media/packages/test/maps/m1");
    EXPECT_EQ(pending.packages, control.overlays["media/packages/test/maps/m1"]);
    EXPECT_EQ(pending.gameKind, Application::GAME_KIND_CAMPAIGN);
    EXPECT_EQ(pending.customMapConfig, "");
    EXPECT_EQ(pending.completionCall, nullptr);
}

// The order of the calls is part of the check: the map change goes out while the server is still
// online, then events are flushed, the game is paused and only then is the connection closed. The
// old server's settings live on in the completion call. Port 4455 and the switched-off
// registration differ from the start_server defaults, so settings filled in afresh would be
// noticed.
TEST_F(CommandsTest, ChangeMapOnAServerRestartsItWithTheSameSettings) {
    writeMap("media/packages/test/maps/m1");
    control.online = true;
    control.serverSettings.server_port = 4455;
    control.serverSettings.server_name = "front";
    control.serverSettings.register_in_serverlist = false;
    logCapture.clear();
    EXPECT_EQ(run("change_map test/maps/m1"), Lines({"Map media/packages/test/maps/m1 load requested"}));
    EXPECT_EQ(control.calls, Lines({"changeMap media/packages/test/maps/m1 overlays=0 ids=0", "flushInteractionEvents",
                                    "pause 1", "stopOnline"}));
    EXPECT_TRUE(logCapture.contains("stop online at change_map"));

    // The new game runs the call at the end of its initialisation.
    const PendingModeChange& pending = application.pendingModeChange();
    // ASSERT rather than EXPECT, because the pointer is followed right below.
    ASSERT_NE(pending.completionCall, nullptr);
    // Stands in for the game that follows the map change. Running the call on it by hand shows
    // that the settings come from the call alone, since this game never met the control.
    Game next(&application);
    pending.completionCall->call(next);
    EXPECT_EQ(next.getServerSettings().server_port, 4455);
    EXPECT_EQ(next.getServerSettings().server_name, "front");
    EXPECT_FALSE(next.getServerSettings().register_in_serverlist);
}

// Fills each section of the report with its own values, so that a swapped or missing field changes
// the text. The whole output is compared, which fixes the order of the lines and the blank line
// between sections.
TEST_F(CommandsTest, StatusPrintsEverySection) {
    Commands::GameStatus& status = control.status;
    status.mapResourceLocation = "media/packages/vanilla/maps/map2";
    status.maxSoldiers = 150;
    status.characters = 12;
    status.virtualCharacters = 30;
    status.vehicles = 4;
    status.hasMapTime = true;
    status.mapTime = 90.0f;
    status.teamInfos = 2;
    status.locatorParticles = 100;
    status.projectileParticles = 5;
    status.grenades = 1;
    status.freeWeapons = 3;
    status.bullets = 7;
    status.alarms = 2;
    status.people = 14;
    status.aiControllers = 11;
    // Entry 0 is printed last, as input, and entries 1 to 4 become t1 to t4. The means are cut
    // after four decimals and not rounded: 0.012345 shows as 0.0123, and 0.00009 as 0, where
    // rounding would give 0.0001.
    status.timerMeans[0] = 0.5f;
    status.timerMeans[1] = 0.012345f;
    status.timerMeans[2] = 0.00009f;
    status.timerMeans[3] = 1.0f;
    status.timerMeans[4] = 0.25f;
    status.factions = {{"Greens", 6, 10}, {"Greys", 0, 10}};
    status.online = true;
    status.packages = {"media/packages/extra"};
    status.bases = {{"Harbour", 0}, {"Mill", -1}};
    // The other two peers are copies of this one, so they differ only in the fields set after
    // copying. The state is left at its default here, which is reported as awaiting
    // authentication, while ACCEPTED is reported as awaiting join.
    WaitingPeer knocking;
    knocking.machineId = 2;
    knocking.address = "10.0.0.5";
    knocking.port = 40001;
    knocking.seconds = 4;
    WaitingPeer checked = knocking;
    checked.machineId = 3;
    checked.state = WaitingPeer::AUTHENTICATING;
    WaitingPeer loading = knocking;
    loading.machineId = 4;
    loading.port = 40002;
    loading.state = WaitingPeer::ACCEPTED;
    loading.seconds = 59;
    status.waitingPeers = {knocking, checked, loading};
    Commands::PlayerRecord ann;
    ann.machineId = 1;
    ann.kills = 3;
    ann.deaths = 1;
    ann.user = UserInitData(true);
    ann.user.name = "Ann";
    // Still has a name and a score but is no longer active, so it must be missing from both the
    // list and the count, which therefore says 1.
    Commands::PlayerRecord gone = ann;
    gone.machineId = 2;
    gone.user.setActive(false);
    control.players = {ann, gone};

    EXPECT_EQ(run("status"), Lines({"Status - General",
                                    "* map=media/packages/vanilla/maps/map2",
                                    "* max_soldiers=150",
                                    "* characters=12",
                                    "* virtual_characters=30",
                                    "* vehicles=4",
                                    "* map time=" + formatDuration(90.0f),
                                    "* team infos=2",
                                    "* locator particles=100",
                                    "* projectile particles=5",
                                    "* grenades=1",
                                    "* free weapons=3",
                                    "* bullets=7",
                                    "* alarms=2",
                                    "* people=14",
                                    "* ai controllers=11",
                                    "* t1=0.0123ms",
                                    "* t2=0ms",
                                    "* t3=1ms",
                                    "* t4=0.25ms",
                                    "* input=0.5ms",
                                    "* Greens count/capacity=6 / 10",
                                    "* Greys count/capacity=0 / 10",
                                    "* network=active",
                                    "",
                                    "Status - Overlays",
                                    "* media/packages/extra",
                                    "",
                                    "Status - Bases",
                                    "* Harbour: owner=0",
                                    "* Mill: owner=-1",
                                    "",
                                    "Status - Players (1)",
                                    "* Ann, faction=0 kills=3 deaths=1",
                                    "",
                                    "Status - Peers not joined (3)",
                                    "* 10.0.0.5:40001, machine=2 state=awaiting authentication waited=4s",
                                    "* 10.0.0.5:40001, machine=3 state=authenticating waited=4s",
                                    "* 10.0.0.5:40002, machine=4 state=awaiting join waited=59s"}));
}

TEST_F(CommandsTest, StatusOfAnEmptyOfflineGame) {
    control.status.mapResourceLocation = "media/packages/vanilla/maps/lobby";
    control.status.maxSoldiers = 400;
    Lines printed = run("status");
    ASSERT_EQ(printed.size(), 28u);
    EXPECT_EQ(printed[6], "* map time=" + formatDuration(0.0f));
    EXPECT_EQ(Lines(printed.begin() + 21, printed.end()),
              Lines({"* network=not active", "", "Status - Overlays", "", "Status - Bases", "",
                     "Status - Players (0)"}));
}

// The inactive record is skipped without renumbering, so the list goes from machine 1 to machine 3
// while the count is 2. The chat log comes out as one printed string with line breaks inside, not
// as one string per entry, and an entry without a sender starts straight with the ">".
TEST_F(CommandsTest, PlayerListAndChatLog) {
    Commands::PlayerRecord first;
    first.machineId = 1;
    first.user = UserInitData(true);
    first.user.name = "Ann";
    Commands::PlayerRecord left = first;
    left.machineId = 2;
    left.user.setActive(false);
    Commands::PlayerRecord third = first;
    third.machineId = 3;
    third.user.name = "Cid";
    third.user.faction_id = 1;
    control.players = {first, left, third};
    EXPECT_EQ(run("player_list"), Lines({"Players (2)", "* 1: Ann, faction=0", "* 3: Cid, faction=1"}));

    ChatLogEntry opening;
    opening.text = "Battle begins";
    ChatLogEntry line;
    line.sender = "Ann";
    line.text = "hi all";
    control.chatLog = {opening, line};
    EXPECT_EQ(run("chat_log"), Lines({"Chat log\n> Battle begins\nAnn> hi all\n"}));
}

// A player's name may hold terminal escapes, returns and NULs: the console
// shows them replaced, the record keeps them.
TEST_F(CommandsTest, NamesAreShownWithoutTheirControlCharacters) {
    Commands::PlayerRecord player;
    player.machineId = 1;
    player.user = UserInitData(true);
    // The length is given because the text holds a NUL, where a plain C string would end. Its 11
    // characters include four control characters, ESC, CR, NUL and DEL, and each is shown as one
    // question mark, so the shown name has 11 characters too.
    player.user.name = std::string("\x1B[2JEV\rIL\0\x7F", 11);
    control.players = {player};
    ChatLogEntry line;
    line.sender = player.user.name;
    line.text = "hi";
    control.chatLog = {line};
    EXPECT_EQ(run("player_list"), Lines({"Players (1)", "* 1: ?[2JEV?IL??, faction=0"}));
    EXPECT_EQ(run("status").back(), "* ?[2JEV?IL??, faction=0 kills=0 deaths=0");
    EXPECT_EQ(run("chat_log"), Lines({"Chat log\n?[2JEV?IL??" "> hi\n"}));
    EXPECT_EQ(control.players[0].user.name.size(), 11u);
}

// Separate words are joined again with single blanks, so a run of blanks survives only inside
// quotes. Text with a leading slash goes out as a chat event instead of a message. Without an
// argument both commands stay silent.
TEST_F(CommandsTest, SayAndKick) {
    const Case cases[] = {
        {"say", {}, {}},
        {"say hello   world", {"\"hello world\""}, {"showMessage hello world"}},
        {"say \"two  blanks\" kept", {"\"two  blanks kept\""}, {"showMessage two  blanks kept"}},
        {"say /_rs now", {"\"/_rs now\""}, {"sendChatEvent /_rs now 0 1"}},
        {"say \"\"", {"\"\""}, {}},
        {"kick", {}, {}},
        {"kick 3", {"Kicking player 3"}, {"kickClient 3 ''"}},
        {"kick abc", {"Refusing player id abc, not a number"}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.line), c.printed) << c.line;
        EXPECT_EQ(control.calls, c.calls) << c.line;
    }
}

// Both ends of the soldier range, 0 and 10000, are allowed. Numbers are decimal, so 080 is 80. A
// number too large for an int is held at 2147483647 before the range check, which is why the
// refusal of 99999999999 names a different number from the one typed.
TEST_F(CommandsTest, MatchAdjustments) {
    const Case cases[] = {
        {"max_soldiers", {}, {}},
        {"max_soldiers many", {"Refusing max soldier count many, not a number"}, {}},
        {"max_soldiers 080", {"Setting max soldier count to 80"}, {"setMaxSoldiers 80"}},
        {"max_soldiers 0", {"Setting max soldier count to 0"}, {"setMaxSoldiers 0"}},
        {"max_soldiers 10000", {"Setting max soldier count to 10000"}, {"setMaxSoldiers 10000"}},
        {"max_soldiers 10001", {"Refusing max soldier count 10001, allowed 0 to 10000"}, {}},
        {"max_soldiers -5", {"Refusing max soldier count -5, allowed 0 to 10000"}, {}},
        {"max_soldiers 2147483647", {"Refusing max soldier count 2147483647, allowed 0 to 10000"}, {}},
        {"max_soldiers 99999999999", {"Refusing max soldier count 2147483647, allowed 0 to 10000"}, {}},
        {"compensation_factor 1.5", {"Setting AI compensation factor to 1.5"}, {"setAiCompensationFactor 1.5"}},
        {"set_day_time 7", {}, {"setDayAngle 7"}},
        {"resync_all", {}, {"resyncAll"}},
        {"reset_vehicle 1 2 3", {}, {}},
        {"reset_vehicle", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.line), c.printed) << c.line;
        EXPECT_EQ(control.calls, c.calls) << c.line;
    }
}

// The control has two factions here, ids 0 and 1. Each faction other than the winner is declared
// lost before the win is declared, so with -1, which matches neither, both lose first. For a
// vehicle -1 is likewise accepted as the owner, while 7 is turned down as unknown.
TEST_F(CommandsTest, DeclareWinnerAndVehicleHolderCheckTheirIds) {
    control.vehicles = {4};
    const Case cases[] = {
        {"declare_winner 1", {"Declaring winner 1"}, {"factionLost 0 0", "factionWon 1 0"}},
        {"declare_winner -1", {"Declaring winner -1"}, {"factionLost 0 0", "factionLost 1 0", "factionWon -1 0"}},
        {"declare_winner 2", {"Faction 2 not found"}, {}},
        {"declare_winner", {}, {}},
        {"declare_vehicle_holder 4", {}, {}},
        {"declare_vehicle_holder 9 1", {"Vehicle 9 not found"}, {}},
        {"declare_vehicle_holder 4 7", {"Faction 7 not found"}, {}},
        {"declare_vehicle_holder 4 1", {"Declaring vehicle 4 owner 1"}, {"setVehicleHolder 4 1"}},
        {"declare_vehicle_holder 4 -1", {"Declaring vehicle 4 owner -1"}, {"setVehicleHolder 4 -1"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.line), c.printed) << c.line;
        EXPECT_EQ(control.calls, c.calls) << c.line;
    }
}

// A word that is not wholly a number in the command's range is refused with
// one line naming the argument, and nothing is called.
TEST_F(CommandsTest, NumbersAreReadFromWholeWordsWithinTheirRange) {
    // A vehicle and a soldier are present so that a refusal below is due to the number itself.
    // With no soldiers, for instance, reset_players would print nothing even for good numbers.
    control.vehicles = {4};
    control.characterPositions = {{1, Ogre::Vector3(1, 2, 3)}};
    // Two kinds of refusal are told apart: a word that can't be read as the wanted type, and a
    // number outside the range. A fraction such as 1.5 is no number to an integer argument but is
    // out of range for the accuracy. The word nan is refused as unreadable, while 1e39 reads as a
    // number and fails against the largest float.
    const Case refused[] = {
        {"max_soldiers abc", {"Refusing max soldier count abc, not a number"}, {}},
        {"max_soldiers 12x", {"Refusing max soldier count 12x, not a number"}, {}},
        {"max_soldiers 1.5", {"Refusing max soldier count 1.5, not a number"}, {}},
        {"declare_winner abc", {"Refusing faction id abc, not a number"}, {}},
        {"declare_winner 1x", {"Refusing faction id 1x, not a number"}, {}},
        {"declare_vehicle_holder 4x 1", {"Refusing vehicle id 4x, not a number"}, {}},
        {"declare_vehicle_holder 4 one", {"Refusing faction id one, not a number"}, {}},
        {"kick 3x", {"Refusing player id 3x, not a number"}, {}},
        {"kick -1", {"Refusing player id -1, allowed 0 to 2147483647"}, {}},
        {"compensation_factor x", {"Refusing AI compensation factor x, not a number"}, {}},
        {"compensation_factor -1", {"Refusing AI compensation factor -1, allowed 0 to 10000"}, {}},
        {"compensation_factor nan", {"Refusing AI compensation factor nan, not a number"}, {}},
        {"set_day_time noon", {"Refusing day phase noon, not a number"}, {}},
        {"set_day_time 1e39", {"Refusing day phase 1e39, allowed -3.40282e+38 to 3.40282e+38"}, {}},
        {"reset_players 10 z", {"Refusing z z, not a number"}, {}},
        {"reset_players -5 10", {"Refusing x -5, allowed 0 to 1024"}, {}},
        {"reset_players 10 1024.5", {"Refusing z 1024.5, allowed 0 to 1024"}, {}},
        {"start_server abc demo 0 0", {"Refusing server_port abc, not a number"}, {}},
        {"start_server 12x", {"Refusing server_port 12x, not a number"}, {}},
        {"start_server 1234 demo high 0", {"Refusing client_max_start_rank high, not a number"}, {}},
        {"start_server 1234 demo 2 0", {"Refusing client_max_start_rank 2, allowed 0 to 1"}, {}},
        {"start_tester port 127.0.0.1", {"Refusing server_port port, not a number"}, {}},
        {"start_game x", {"Refusing initial_areas_faction0 x, not a number"}, {}},
        {"start_game -1", {"Refusing initial_areas_faction0 -1, allowed 0 to 2147483647"}, {}},
        {"start_game 0 1.5", {"Refusing ai_accuracy 1.5, allowed 0 to 1"}, {}},
        {"start_game 0 0.5 many", {"Refusing max_soldiers many, not a number"}, {}},
        {"start_game 0 0.5 10001", {"Refusing max_soldiers 10001, allowed 0 to 10000"}, {}},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(run(c.line), c.printed) << c.line;
        EXPECT_EQ(control.calls, c.calls) << c.line;
    }
    EXPECT_FALSE(application.pendingModeChange().isRequested());

    // A sign and leading zeros are still the number; the map's far edge is on it.
    const Case taken[] = {
        {"max_soldiers +12", {"Setting max soldier count to 12"}, {"setMaxSoldiers 12"}},
        {"declare_winner -0", {"Declaring winner 0"}, {"factionLost 1 0", "factionWon 0 0"}},
        {"compensation_factor 2.5e0", {"Setting AI compensation factor to 2.5"}, {"setAiCompensationFactor 2.5"}},
        {"set_day_time -7", {}, {"setDayAngle -7"}},
        {"reset_players 1024 0", {"player sent to 1024 1 0"}, {"setUserCharacterPosition 1 1024 1 0"}},
    };
    for (const Case& c : taken) {
        EXPECT_EQ(run(c.line), c.printed) << c.line;
        EXPECT_EQ(control.calls, c.calls) << c.line;
    }
}

// The height is the ground at the target plus 1, so a ground of 5.5 puts the soldiers at 6.5. The
// ids 1 and 3 have a gap to show that the recorded ids are used and not a running count. Without
// soldiers, or with only one coordinate, the command does nothing.
TEST_F(CommandsTest, ResetPlayersSendsEverySoldierToOnePoint) {
    EXPECT_EQ(run("reset_players 10 20"), Lines());
    control.characterPositions = {{1, Ogre::Vector3(1, 2, 3)}, {3, Ogre::Vector3(4, 5, 6)}};
    control.groundHeight = 5.5f;
    EXPECT_EQ(run("reset_players 10"), Lines());
    EXPECT_EQ(run("reset_players 10 20"), Lines({"player sent to 10 6.5 20", "player sent to 10 6.5 20"}));
    EXPECT_EQ(control.calls,
              Lines({"setUserCharacterPosition 1 10 6.5 20", "setUserCharacterPosition 3 10 6.5 20"}));
}

TEST_F(CommandsTest, GoStealthDropsItemsBesideEachSoldier) {
    control.characterPositions = {{1, Ogre::Vector3(1, 2, 3)}, {2, Ogre::Vector3(10, 0, 10)}};
    EXPECT_EQ(run("go_stealth"), Lines());
    Lines expected;
    // Items land 2 further along x and 1 higher than the soldier: (1, 2, 3) gives 3 3 3 and (10,
    // 0, 10) gives 12 1 10. Each soldier gets seven, one weapon of index 7, two of index 4 and
    // four grenades of index 1, and all of these come before those of the next soldier.
    for (const std::string& at : {std::string("3 3 3"), std::string("12 1 10")}) {
        expected.push_back("spawnWeapon 7 " + at);
        expected.push_back("spawnWeapon 4 " + at);
        expected.push_back("spawnWeapon 4 " + at);
        for (int i = 0; i < 4; ++i)
            expected.push_back("spawnGrenade 1 " + at);
    }
    EXPECT_EQ(control.calls, expected);

    // A content list too short for an index: that item is skipped.
    control.weaponSpecCount = 5;
    control.grenadeSpecCount = 1;
    control.characterPositions = {{1, Ogre::Vector3(1, 2, 3)}};
    logCapture.clear();
    run("go_stealth");
    EXPECT_EQ(control.calls, Lines({"spawnWeapon 4 3 3 3", "spawnWeapon 4 3 3 3"}));
    EXPECT_TRUE(logCapture.contains("WARNING, go_stealth, no weapon of index 7"));
    EXPECT_TRUE(logCapture.contains("WARNING, go_stealth, no grenade of index 1"));
}

// Commands in a list run in file order and other elements between them are passed over. In
// both.xml the command standing beside the list wins and the listed one is not run. A file that
// can't be parsed gives the same "not found" line as a missing one, but a well-formed file without
// commands gives no message.
TEST_F(CommandsTest, ExecuteRunsTheCommandsOfAFile) {
    folder.write("three.xml",
                 "<commands><command class='a'/><note/><command class='b'/><command class='c'/></commands>");
    folder.write("one.xml", "<command class='only'/>");
    folder.write("both.xml", "<commands><command class='listed'/></commands><command class='single'/>");
    folder.write("broken.xml", "<commands><command class='a'>");
    folder.write("other.xml", "<nothing/>");
    // Written only to make media exist as a folder for the last row. The name execute is given
    // there is the folder's and not this file's.
    folder.write("media/one.xml", "<command class='only'/>");
    const Case cases[] = {
        {"execute", {}, {}},
        {"execute three.xml", {}, {"handleCommand a", "handleCommand b", "handleCommand c"}},
        {"execute one.xml", {}, {"handleCommand only"}},
        {"execute both.xml", {}, {"handleCommand single"}},
        {"execute other.xml", {}, {}},
        {"execute missing.xml", {"  file missing.xml not found"}, {}},
        {"execute broken.xml", {"  file broken.xml not found"}, {}},
        // A folder is no file: the XML library would size a buffer by its
        // reported length.
        {"execute media", {"  file media not found"}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.line), c.printed) << c.line;
        EXPECT_EQ(control.calls, c.calls) << c.line;
    }
}

// metagame_selfstart fills in its own script and the vanilla package, while start_script takes
// both from the line and hands further words on as parameters. A quoted "p 2" stays one parameter.
TEST_F(CommandsTest, ScriptStartsLaunchTheMetagame) {
    const Case cases[] = {
        {"metagame_selfstart",
         {"starting script start_invasion.as"},
         {"launchMetagame 2 start_invasion.as media/packages/vanilla"}},
        {"start_script s.as media/packages/x p1 \"p 2\" p3",
         {"starting script s.as"},
         {"launchMetagame 2 s.as media/packages/x [p1] [p 2] [p3]"}},
        {"start_script s.as \"\"", {"package  not found"}, {}},
    };
    for (const Case& c : cases) {
        // Emptied per row, so each row has to log its own package path. The row whose package is
        // not found must do so too, which means the path is logged even when nothing is launched.
        logCapture.clear();
        EXPECT_EQ(run(c.line), c.printed) << c.line;
        EXPECT_EQ(control.calls, c.calls) << c.line;
        EXPECT_TRUE(logCapture.containsText("package path=")) << c.line;
    }
    // The first line has the script leave its folder, the other two the package, once by an
    // absolute path and once by a parent step. The two commands word their refusal differently, so
    // only the shared middle part is searched for.
    for (const char* line : {"start_script ../../x.as", "start_script s.as /etc", "metagame_selfstart a.as ../up"}) {
        Lines printed = run(line);
        ASSERT_EQ(printed.size(), 1u) << line;
        EXPECT_NE(printed[0].find(" cancelled, "), std::string::npos) << printed[0];
        EXPECT_TRUE(control.calls.empty()) << line;
    }
}

// Each command prints one line for the start and one for the end, and makes a single control call
// without arguments.
TEST_F(CommandsTest, ProfileAndCommsCommandsFrameTheirAction) {
    const Case cases[] = {
        {"save_profiles", {"Saving profiles", "Profiles saved"}, {"saveUserProfiles"}},
        {"clear_profiles", {"Clearing profiles", "Profiles cleared"}, {"clearUserProfiles"}},
        {"reinit_comms", {"Reiniting comms", "Comms reinited"}, {"reopenMetagame"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.line), c.printed) << c.line;
        EXPECT_EQ(control.calls, c.calls) << c.line;
    }
}

// The same commands bound to a real game.
TEST_F(CommandsTest, CommandsDriveTheGame) {
    // The game shares the fixture's application, so its output reaches the same recording console,
    // but its commands act on the game itself and leave the recording control out.
    Game game(&application);
    // The counterpart of run() for a real game. It empties only the printed lines, because the
    // results are read from the game's own settings and not from recorded calls.
    auto runOnGame = [&](const std::string& line) {
        console->lines.clear();
        game.executeCommand(line);
        return console->lines;
    };
    runOnGame("max_soldiers 12");
    runOnGame("compensation_factor 2.5");
    EXPECT_EQ(game.getMatchSettings().max_soldiers, 12);
    EXPECT_FLOAT_EQ(game.getMatchSettings().player_ai_compensation, 2.5f);

    Lines status = runOnGame("status");
    ASSERT_EQ(status.size(), 28u);
    EXPECT_EQ(status[0], "Status - General");
    EXPECT_EQ(status[1], "* map=media/packages/vanilla/maps/lobby");
    EXPECT_EQ(status[2], "* max_soldiers=12");
    EXPECT_EQ(status.back(), "Status - Players (0)");
    // The game has no faction statistics yet, so one entry is added through the test access and
    // moved on by 754 seconds. The map time in the status must then follow that entry.
    GameTestAccess::factionStats(game).emplace_back(0, false, &game);
    GameTestAccess::factionStats(game).back().update(754.0f);
    EXPECT_EQ(runOnGame("status")[6], "* map time=" + formatDuration(754.0f));

    EXPECT_EQ(runOnGame("start_game 0 0.5 30").front(),
              "Starting game, initial_areas_faction0=0, ai_accuracy=0.5, max_soldiers=30, vehicles=true");
    // start_game replaces the earlier limit of 12 in the same match settings. The stop_server
    // below is still cancelled, since starting a game does not bring a server online.
    EXPECT_EQ(game.getMatchSettings().max_soldiers, 30);
    EXPECT_EQ(runOnGame("stop_server"), Lines({"stop_server cancelled, server not active"}));
}

}  // namespace
