/*
 * Runs the real server program in a temporary folder and judges it from outside: by its console
 * output, its log, its exit status, the files it leaves and the messages it sends to clients. A
 * test links the content, writes the settings or scripts it needs and calls runServer with start
 * words. Commands come from init_command, or from a callback that plays client, metagame or
 * operator while the server runs. What the callback learns is kept in variables of the test and is
 * mostly asserted after runServer returns, together with the log.
 */
#include "app/TextHash.h"
#include "definitions/ContentTables.h"
#include "game/Game.h"
#include "network/Packet.h"
#include "tests/support/HttpStub.h"
#include "tests/support/NetProbe.h"
#include "tests/support/PipePeer.h"
#include "tests/support/ProgramPeers.h"
#include "tests/support/ServerRun.h"
#include "tests/support/TempFolder.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Only catches a server that hangs: a loaded machine starts it slowly.
const int TIME_LIMIT_SECONDS = 60;

using TestSupport::authenticate;
using TestSupport::authenticationPayload;
using TestSupport::LOOPBACK_WAIT_MS;
using TestSupport::welcomedMachine;
using TestSupport::int32Bytes;
using TestSupport::joinInput;
using TestSupport::nextOfType;
using TestSupport::refusalReason;
using TestSupport::repeatedInput;
using TestSupport::residentBytes;
using TestSupport::ScopedEnvironment;
using TestSupport::streamsUntil;
using TestSupport::typeOf;
using TestSupport::linesStartingWith;
using TestSupport::linkContent;
using TestSupport::RunResult;
using TestSupport::RunningServer;
using TestSupport::runServer;

}  // namespace

// The commands in init_command are separated by semicolons and run in order, so exit ends the run
// without anybody at the console.
TEST(ServerProgram, RunsTheInitialCommandsAndExits) {
    TestSupport::TempFolder folder;
    linkContent(folder);
    RunResult run = runServer(folder.path(), {"init_command=help;exit"}, TIME_LIMIT_SECONDS);
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.status, 0);

    const std::string& out = run.output;
    // Console lines carry three leading spaces, which the log lines do not have, so the same text
    // can be told apart by where it was written.
    size_t banner = out.find("   KORVATH, version 1.70.3, server build\n");
    size_t loaded = out.find("   Game loaded\n");
    size_t commands = out.find("   Commands:\n   \n   status\n   player_list\n");
    size_t aliases = out.find("   exit\n   help\n   \n   Aliases:\n   \n   quit -> exit\n   \n");
    size_t exitRequested = out.find("   Exit requested\n");
    // npos is the largest size_t, so a piece that is not found fails the comparison in which it
    // stands on the left. Only the last piece has no such comparison, which is why it needs its
    // own check against npos.
    EXPECT_NE(banner, std::string::npos) << out;
    EXPECT_LT(banner, loaded) << out;
    EXPECT_LT(loaded, commands) << out;
    EXPECT_LT(commands, aliases) << out;
    EXPECT_LT(aliases, exitRequested) << out;
    EXPECT_NE(exitRequested, std::string::npos) << out;

    std::string log = TestSupport::readFileText(folder.file("zkt_server.log"));
    // The line breaks on both sides make this match a whole log line instead of a part of a longer
    // one.
    EXPECT_NE(log.find("\nKORVATH, version 1.70.3\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\napplication start done\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\nrun simulation\n"), std::string::npos) << log;
}

// A settings file that stands but cannot keep the map word drops the word:
// the default map starts and the log says why.
TEST(ServerProgram, DropsTheMapWordWhereTheSettingsFileCannotKeepIt) {
    struct Case {
        const char* name;
        const char* file;
        const char* content;
    };
    for (const Case& c : {Case{"a folder in place of the file", "settings.xml/kept", ""},
                          Case{"a file without its settings element", "settings.xml", "<options />"}}) {
        SCOPED_TRACE(c.name);
        TestSupport::TempFolder folder;
        linkContent(folder);
        folder.write(c.file, c.content);
        RunResult run = runServer(
            folder.path(), {"map=media/packages/vanilla/maps/crossing", "init_command=status;exit"}, TIME_LIMIT_SECONDS);
        ASSERT_TRUE(run.finished) << run.output;
        EXPECT_EQ(run.status, 0);
        // The start word asked for crossing, so seeing lobby here proves that the word was dropped
        // and not merely warned about.
        EXPECT_NE(run.output.find("   * map=media/packages/vanilla/maps/lobby\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("   Exit requested\n"), std::string::npos) << run.output;
        std::string log = TestSupport::readFileText(folder.file("zkt_server.log"));
        EXPECT_NE(log.find("\nWARNING, no settings file to keep the map in, map=media/packages/vanilla/maps/crossing "
                           "dropped\n"),
                  std::string::npos)
            << log;
    }
}

TEST(ServerProgram, ReadsTheStartUpWords) {
    TestSupport::TempFolder folder;
    linkContent(folder);
    // The interface has an in path but no out path, so the log line below must end with an empty
    // out value.
    folder.write("metagame.xml", "<metagame><interface in='/tmp/zkt_test_in'/></metagame>");
    // The value for max_mtu is no number on purpose; the start must go on with 576.
    RunResult run = runServer(folder.path(), {"max_mtu=abc", "pipes", "init_command=exit"}, TIME_LIMIT_SECONDS);
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.status, 0);
    std::string log = TestSupport::readFileText(folder.file("zkt_server.log"));
    EXPECT_NE(log.find("\nmax_mtu: 576\n"), std::string::npos) << log;
    // One needle covers two log lines, so the line about the pipes must follow the metagame line
    // directly.
    EXPECT_NE(log.find("\nusing metagame: in=/tmp/zkt_test_in, out=\n-- using anonymous pipes\n"), std::string::npos)
        << log;
}

TEST(ServerProgram, PrintsTheStatusOfTheFirstGame) {
    TestSupport::TempFolder folder;
    linkContent(folder);
    // The status runs before start_game, so it describes the lobby game, with the network not
    // active and no overlays listed.
    RunResult run = runServer(folder.path(), {"init_command=status;start_game;exit"}, TIME_LIMIT_SECONDS);
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.status, 0);

    const std::string& out = run.output;
    size_t general = out.find("   Status - General\n   * map=");
    // The headings are matched as one block. Nothing may stand between the overlays heading and
    // the bases heading except the empty line.
    size_t tail = out.find("   * network=not active\n   \n   Status - Overlays\n   \n   Status - Bases\n"
                           "   * West: owner=");
    EXPECT_NE(out.find("   * Fernhill count/capacity="), std::string::npos) << out;
    size_t game = out.find("   Starting game, initial_areas_faction0=0, ai_accuracy=0.94, max_soldiers=150, "
                           "vehicles=true\n   Game started\n");
    EXPECT_NE(general, std::string::npos) << out;
    EXPECT_LT(general, tail) << out;
    EXPECT_NE(tail, std::string::npos) << out;
    EXPECT_LT(tail, game) << out;
    EXPECT_NE(game, std::string::npos) << out;
    // The console's match gets the first free save folder, kept private.
    const std::string log = TestSupport::readFileText(folder.file("zkt_server.log"));
    EXPECT_NE(log.find("\nsavename battle0.save\n"), std::string::npos) << log;
    // The mask 0777 leaves only the permission bits, so the folder must be open to its owner and
    // closed to group and others.
    struct stat info = {};
    ASSERT_EQ(stat(folder.file("savegames/battle0.save").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(ServerProgram, ResumesASavedBattle) {
    TestSupport::TempFolder folder;
    linkContent(folder);
    fs::create_directories(folder.file("savegames/crossing.save"));
    // Only game.xml is supplied, so it alone must be enough to resume the battle. The start word
    // names the save without its .save ending.
    fs::copy_file(fs::path(ZKT_SOURCE_DIR) / "tests/game/data/crossing.save/game.xml",
                  folder.file("savegames/crossing.save/game.xml"));
    RunResult run = runServer(folder.path(), {"load=crossing", "init_command=status;exit"}, TIME_LIMIT_SECONDS);
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.status, 0);
    // The saved owners; the five saved persons and the reinforcements of
    // the first second.
    for (const char* line : {"   * map=media/packages/vanilla/maps/crossing\n", "   * North: owner=1\n", "   * South: owner=0\n", "   * Bridge: owner=1\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
    const size_t people = run.output.find("   * people=");
    ASSERT_NE(people, std::string::npos) << run.output;
    // The offset 12 is the length of the searched text, three spaces and "* people=", so stoi
    // starts at the first digit. The count is only a lower bound, because reinforcements may
    // already have arrived.
    EXPECT_GE(std::stoi(run.output.substr(people + 12)), 5) << run.output;
    const std::string log = TestSupport::readFileText(folder.file("zkt_server.log"));
    for (const char* line : {"\nloading game, file=", "\nusername: Tester\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;

    // A name that leaves the savegames folder opens nothing.
    fs::remove(folder.file("zkt_server.log"));
    // The name points back to the very save that was just loaded. The file exists, so the refusal
    // can only come from the form of the name.
    run = runServer(folder.path(), {"load=../savegames/crossing", "init_command=exit"}, TIME_LIMIT_SECONDS);
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.status, 0);
    const std::string refused = TestSupport::readFileText(folder.file("zkt_server.log"));
    EXPECT_NE(refused.find("\nWARNING, load game, refusing save name ../savegames/crossing.save\n"),
              std::string::npos)
        << refused;
    // The first run did log this line. Its log was removed before the second run so that this
    // check speaks of the second run alone.
    EXPECT_EQ(refused.find("\nloading game, file="), std::string::npos) << refused;
}

TEST(ServerProgram, GoesOnWhenNobodyReadsItsOutputAnyMore) {
    TestSupport::TempFolder folder;
    linkContent(folder);
    // The false means that the output is not read. Writing to a pipe without a reader raises
    // SIGPIPE, which ends a process by default, yet the server must reach its exit command with
    // status 0.
    RunResult run = runServer(folder.path(), {"init_command=status;exit"}, TIME_LIMIT_SECONDS, false);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    // With no output to look at, the log is the evidence that the game really ran.
    std::string log = TestSupport::readFileText(folder.file("zkt_server.log"));
    EXPECT_NE(log.find("\nrun simulation\n"), std::string::npos) << log;
}

// Whether the log line after the line break at the position names the
// package's calls file at its end.
static bool endsWithCallsFile(const std::string& log, size_t lineBreak) {
    // Takes the line between two breaks: for "\nabc\n" with the break at 0, the next break is at 4
    // and the line is the 3 characters from 1. If no break follows, the rest of the log is the
    // line. If the caller's search found nothing, npos + 1 wraps to 0 and the first line of the
    // log is tested instead.
    const size_t end = log.find('\n', lineBreak + 1);
    const std::string line = log.substr(lineBreak + 1, end == std::string::npos ? end : end - lineBreak - 1);
    const std::string file = "calls/all_calls.xml";
    return line.size() >= file.size() && line.compare(line.size() - file.size(), file.size(), file) == 0;
}

TEST(ServerProgram, BuildsTheLobbyGameAndTearsItDown) {
    TestSupport::TempFolder folder;
    linkContent(folder);
    RunResult run = runServer(folder.path(), {"init_command=exit"}, TIME_LIMIT_SECONDS);
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.status, 0);
    std::string log = TestSupport::readFileText(folder.file("zkt_server.log"));
    // Walks through the log once: each line is searched only after the one before it, so the loop
    // checks order as well as presence.
    size_t at = 0;
    for (const char* line : {"\nMap resource location set as media/packages/vanilla/maps/lobby\n", "\ngame preinit\n",
                             "\ngame init start\n", "\nr=", "\n* lag mode=2\n", "\nworld loaded\n",
                             "\nworldblocks loaded\n", "\nsettings loaded\n", "\ngame init done\n", "\nquit game\n",
                             "\ngame uninitialized\n"}) {
        size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << log;
        // Steps over the opening line break only. The closing break stays ahead of the position,
        // so it can be the opening break of the next expected line when the two are adjacent.
        at = found + 1;
    }
    // The content passes, in order, inside the initialisation.
    const size_t initStart = log.find("\ngame init start\n");
    const size_t initDone = log.find("\ngame init done\n");
    // Starts again from the beginning of the initialisation. These lines are checked apart from
    // the list above because they fall between entries of it.
    at = initStart;
    for (const char* line : {"\nmap config factions loaded\n", "\nloading resources in map config\n",
                             "\nenabling all resources for all factions\n", "\nsetting up initial faction resources\n",
                             "\nmap config weapons loaded\n", "\nloading soldiers in map config\n",
                             "\nmap config soldiers loaded\n", "\nsoldiers loaded\n"}) {
        size_t found = log.find(line, at);
        // Also catches a line that is not found, since npos is never less than initDone, which the
        // first loop has proved to exist.
        ASSERT_LT(found, initDone) << line << "\n" << log;
        at = found + 1;
    }
    // Its radio calls come from the package's calls file.
    const size_t calls = log.find("\nloading calls in ");
    ASSERT_GT(calls, initStart);
    ASSERT_LT(calls, initDone);
    EXPECT_TRUE(endsWithCallsFile(log, calls)) << log;
    // The lobby's content is read without a complaint.
    std::istringstream lines(log);
    // Holds the position in the log at which the current line begins. getline drops the line
    // break, so each step adds the line's length plus one.
    size_t offset = 0;
    for (std::string line; std::getline(lines, line); offset += line.size() + 1) {
        EXPECT_EQ(line.find("CHECK"), std::string::npos) << line;
        EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
        // Warnings are forbidden only while the game initialises, whereas CHECK and ERROR are
        // forbidden in the whole log.
        if (offset > initStart && offset < initDone) {
            EXPECT_EQ(line.find("WARNING"), std::string::npos) << line;
        }
    }
}

TEST(ServerProgram, StartsAServerThatWelcomesAClient) {
    TestSupport::TempFolder folder;
    linkContent(folder);
    const uint16_t port = TestSupport::NetProbe::findFreePort(42135);
    // findFreePort reports failure as 0, and a server started on that could not be reached by the
    // probe.
    ASSERT_NE(port, 0);
    std::string welcome;
    // Runs while the server is up. It polls the log for up to 1200 turns of 50 ms, which is 60
    // seconds, and leaves the welcome empty if the connection fails, so the comparison after the
    // run reports the failure.
    auto probe = [&] {
        const std::string logFile = folder.file("zkt_server.log");
        // A loaded machine starts the server slowly: the waits are generous.
        for (int i = 0; i < 1200 && TestSupport::readFileText(logFile).find("\nserver ready\n") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        TestSupport::NetProbe client;
        if (client.connect(port, nullptr, 30000))
            welcome = client.next(nullptr, 30000).payload;
    };
    // The words after start_server are the port, the name and two zeros; with those zeros the
    // server stays out of the server list, as the registration test shows. No exit command is
    // given, so this test does not assert that the run finished by itself.
    RunResult run = runServer(folder.path(),
                              {"skip_nat_server_usage", "init_command=start_server " + std::to_string(port) + " probe 0 0"},
                              TIME_LIMIT_SECONDS, true, probe);
    // The length 8 is needed because the text contains zero bytes, at which a plain literal would
    // end. It is message type 5 followed by peer index 0, both as 32-bit numbers with the low byte
    // first.
    EXPECT_EQ(welcome, std::string("\x05\0\0\0\0\0\0\0", 8));
    EXPECT_NE(run.output.find("   Server started successfully\n"), std::string::npos) << run.output;
    std::string log = TestSupport::readFileText(folder.file("zkt_server.log"));
    size_t started = log.find("\nstart server\n");
    EXPECT_NE(started, std::string::npos) << log;
    EXPECT_LT(started, log.find("\nserver ready\n")) << log;
}

namespace {

// Message 6 as a client sends it after the welcome.
std::string credentialsPayload(int32_t machineId, const std::string& name, const std::string& digest,
                               const std::string& rid) {
    // The fields are written in the order in which the message carries them. The third number is
    // the version; authenticationPayload further down writes ContentTables::GAME_VERSION in the
    // same place. Name, digest and rid are the values that are checked against a stored profile.
    std::string out;
    TestSupport::appendInt32(out, 6);
    TestSupport::appendInt32(out, machineId);
    TestSupport::appendInt32(out, 118);
    TestSupport::appendString(out, name);
    TestSupport::appendString(out, digest);
    TestSupport::appendUInt64(out, 7);
    out.push_back('\0');
    TestSupport::appendString(out, rid);
    return out;
}

int32_t payloadType(const TestSupport::NetProbe::Event& event) {
    // Stays -1 for a disconnection, for silence and for a payload too short to hold a type, so
    // callers can compare the result without looking at the event's kind first.
    int32_t type = -1;
    if (event.kind == TestSupport::NetProbe::Event::RECEIVED && event.payload.size() >= 4)
        std::memcpy(&type, event.payload.data(), 4);
    return type;
}

}  // namespace

TEST(ServerProgram, ChecksJoiningClientsAgainstTheirStoredProfiles) {
    using Event = TestSupport::NetProbe::Event;
    TestSupport::TempFolder folder;
    linkContent(folder);
    // 300 open elements exceed the 256 levels that the nesting test below finds in the log, and
    // none of them is closed.
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<profile>";
    struct Case {
        std::string name;
        std::string stored;
        // 7 (the resource setup) for an accepted client, else the reason of
        // its disconnection.
        uint32_t answer;
    };
    // All clients send digest d and rid r. EAGLE's profile stores no rid, so nothing conflicts.
    // HAWK's digest differs, OWL's rid is R instead of r, and the file found for CROW names
    // another user. DOVE's file is cut off, SWAN's is nested too deeply and KITE has none; all
    // three are accepted like new players.
    const Case cases[] = {
        {"EAGLE", "<profile username='EAGLE' digest='d'/>", 7},
        {"HAWK", "<profile username='HAWK' digest='other'/>", 5},
        {"OWL", "<profile username='OWL' digest='d' rid='R'/>", 12},
        {"CROW", "<profile username='RAVEN' digest='d'/>", 9},
        {"DOVE", "<profile username='DOVE' digest='d'", 7},
        {"SWAN", deep, 7},
        {"KITE", "", 7},
    };
    // A profile is stored under the hash of the player's name, so the file must be named the same
    // way or the server would not find it. KITE's empty text means that no file is written.
    for (const Case& test : cases) {
        if (!test.stored.empty())
            folder.write("profiles/" + hashText(test.name) + ".profile", test.stored);
    }
    const uint16_t port = TestSupport::NetProbe::findFreePort(42435);
    ASSERT_NE(port, 0);
    std::vector<uint32_t> answers;
    bool firstStaysConnected = false;
    auto play = [&] {
        const std::string logFile = folder.file("zkt_server.log");
        for (int i = 0; i < 600 && TestSupport::readFileText(logFile).find("\nserver ready\n") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // This connection outlives the loop while the others end with their turn, so it can show
        // that a refused client costs only its own connection.
        TestSupport::NetProbe first;
        for (const Case& test : cases) {
            TestSupport::NetProbe other;
            // The list of answers is empty only in the first turn, so EAGLE gets the lasting probe
            // and the other names get a fresh one each.
            TestSupport::NetProbe& client = answers.empty() ? first : other;
            Event welcome;
            // Stores the event and checks its type in one step. An early return leaves the list of
            // answers short, and the comparison with the expected list then fails.
            if (!client.connect(port, nullptr, 20000) || payloadType(welcome = client.next(nullptr, 20000)) != 5)
                return;
            // The welcome carries the peer index right after its type, in bytes 4 to 7. The
            // machine number is one higher, so index 0 answers as machine 1.
            int32_t peerIndex = -1;
            std::memcpy(&peerIndex, welcome.payload.data() + 4, 4);
            client.sendPayload(credentialsPayload(peerIndex + 1, test.name, "d", "r"));
            uint32_t answer = 0;
            // Reads past unrelated messages until the server accepts or disconnects the client,
            // with a bound of 50 events. Silence for 20 seconds ends the wait with the answer
            // still 0, which no case expects.
            for (int i = 0; i < 50 && answer == 0; ++i) {
                Event event = client.next(nullptr, 20000);
                if (event.kind == Event::DISCONNECTED)
                    answer = event.data;
                else if (event.kind == Event::NONE)
                    break;
                else if (payloadType(event) == 7)
                    answer = 7;
            }
            answers.push_back(answer);
        }
        firstStaysConnected = first.isConnected();
    };
    RunResult run = runServer(folder.path(),
                              {"skip_nat_server_usage", "init_command=start_server " + std::to_string(port) + " probe 0 0"},
                              TIME_LIMIT_SECONDS, true, play);
    const std::string log = TestSupport::readFileText(folder.file("zkt_server.log"));
    std::vector<uint32_t> expected;
    for (const Case& test : cases)
        expected.push_back(test.answer);
    // Comparing the whole lists checks the number of answers as well as their values.
    EXPECT_EQ(answers, expected) << log;
    EXPECT_TRUE(firstStaysConnected);
    EXPECT_NE(log.find("Client not accepted, authentication error -3"), std::string::npos) << log;
    EXPECT_EQ(log.find("CHECK"), std::string::npos) << log;
}

TEST(ServerProgram, RunsOnPastDeeplyNestedFiles) {
    TestSupport::TempFolder folder;
    linkContent(folder);
    // 100000 opening tags without any closing one. A reader that recursed once per element without
    // a limit could exhaust its stack on this.
    std::string nested;
    for (int i = 0; i < 100000; ++i)
        nested += "<a>";
    for (const char* name : {"settings.xml", "config.xml", "commands.xml"})
        folder.write(name, nested);
    RunResult run = runServer(folder.path(), {"init_command=status;exit"}, TIME_LIMIT_SECONDS);
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("   Exit requested\n"), std::string::npos) << run.output;
    // config.xml is read before the log exists: it only must not stop the server.
    std::string log = TestSupport::readFileText(folder.file("zkt_server.log"));
    for (const char* name : {"settings.xml", "commands.xml"})
        EXPECT_NE(log.find(std::string(name) + " is nested deeper than 256 elements\n"), std::string::npos) << name;
    // The unusable settings file must be kept under another name with its content unchanged, so
    // that writing new settings loses nothing of the old file.
    EXPECT_EQ(TestSupport::readFileText(folder.file("settings.xml.bad")), nested);
}

TEST(ServerProgram, RegistersInTheServerListUntilTheServerStops) {
    struct Case {
        std::string extraWords;
        bool registered;
    };
    // Without extra words after the name the server registers itself; with the two zeros it does
    // not. The other tests here use the second form to keep out of the list.
    const Case cases[] = {{"", true}, {" 0 0", false}};
    for (const Case& c : cases) {
        TestSupport::TempFolder folder;
        linkContent(folder);
        // Stands in for the server list and records the requests it gets. It is created before the
        // run because config.xml needs its address.
        TestSupport::HttpStub stub;
        folder.write("config.xml", "<options><server_list_url>" + stub.url() + "</server_list_url></options>");
        const uint16_t port = TestSupport::NetProbe::findFreePort(42235);
        ASSERT_NE(port, 0);
        const std::string portText = std::to_string(port);
        RunResult run = runServer(folder.path(),
                                  {"skip_nat_server_usage",
                                   "init_command=start_server " + portText + " T" + c.extraWords + ";stop_server;exit"},
                                  TIME_LIMIT_SECONDS);
        ASSERT_TRUE(run.finished) << run.output;
        std::string log = TestSupport::readFileText(folder.file("zkt_server.log"));
        std::vector<TestSupport::HttpStub::Request> sent = stub.requests();
        if (!c.registered) {
            // An unregistered server must not contact the list at all, not even when it stops.
            EXPECT_TRUE(sent.empty());
            continue;
        }
        size_t ready = log.find("\nserver ready\n");
        EXPECT_NE(ready, std::string::npos) << log;
        EXPECT_LT(ready, log.find("\nServer registration succeeded\n")) << log;
        // At least the registration, one update and the removal. Further updates may lie between
        // them, so only the first two and the last request are examined.
        ASSERT_GE(sent.size(), 3u);
        // rfind with position 0 looks only at the beginning, so this tests that the target starts
        // with the text. The parameters after it are checked one by one, while the removal further
        // down is compared as a whole.
        EXPECT_EQ(sent.front().target.rfind("/add_server.php?name=T&port=" + portText + "&", 0), 0u);
        EXPECT_NE(sent.front().target.find("&country=Unknown&"), std::string::npos);
        EXPECT_NE(sent.front().target.find("&max_players=255&"), std::string::npos);
        EXPECT_EQ(sent[1].target.rfind("/update_server.php?name=T&port=" + portText + "&current_players=", 0), 0u);
        EXPECT_EQ(sent.back().target, "/remove_server.php?name=T&port=" + portText);
    }
}

TEST(ServerProgram, RunsAMetagameCommandFileFromTheConsole) {
    TestSupport::TempFolder folder;
    linkContent(folder);
    folder.write("c.xml", "<command class=\"change_game_settings\" max_soldiers=\"137\" />");
    // The status after the file is what proves the effect. The value 137 differs from the limits
    // seen elsewhere in these tests, 150, 39 and 416, so it cannot be mistaken for a default.
    RunResult run = runServer(folder.path(), {"verbose", "init_command=execute c.xml;status;exit"}, TIME_LIMIT_SECONDS);
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.status, 0);
    size_t command = run.output.find("   command class change_game_settings\n");
    size_t status = run.output.find("   * max_soldiers=137\n");
    EXPECT_NE(command, std::string::npos) << run.output;
    EXPECT_NE(status, std::string::npos) << run.output;
    // The command's class must be printed before the changed limit, which shows that execute is
    // finished before the next console command runs.
    EXPECT_LT(command, status) << run.output;
}

// The script changes a setting, saves a document that holds one value of each kind, and then reads
// events until it has seen both a pause_event and a dummy_event. Only then does its main function
// return and the launcher end, so the launcher's last line in the log proves that traffic flowed
// in both directions.
TEST(ServerProgram, RunsAScriptMetagameThatReadsEventsAndWritesCommands) {
    TestSupport::TempFolder folder;
    linkContent(folder);
    // Its helper lies in a folder that a "path://" include names.
    folder.write("probe/scripts/probe.as", R"(#include "path://probe/scripts/lib"
#include "probe_lib.as"

void main(dictionary@ parameters) {
    dictionary settings = {{"TagName", "command"}, {"class", "change_game_settings"}, {"max_soldiers", 137}};
    commsWrite(settings);
    dictionary data = {{"TagName", "d"}, {"i", 5}, {"r", 0.1}, {"big", 4294967297}, {"s", "05"}, {"b", true}};
    array<dictionary> children = {data};
    dictionary save = {{"TagName", "command"}, {"class", "save_data"}, {"location", "app_data"},
                       {"filename", "probe/x.xml"}};
    save["Children"] = children;
    commsWrite(save);
    bool paused = false;
    bool kept = false;
    while (!(paused && kept)) {
        dictionary event;
        commsRead(event);
        string tag;
        if (event.get("TagName", tag)) {
            print(describe(event));
            paused = paused || tag == "pause_event";
            kept = kept || tag == "dummy_event";
        }
        sleep(0.05);
    }
}
)");
    // Lies outside the main script's own folder, so it is found only if the include that names the
    // lib folder is honoured. The state is added only for events that have one, which is why the
    // two expected lines differ in form.
    folder.write("probe/scripts/lib/probe_lib.as", R"(// Names an event and its state, when it has one.
string describe(dictionary@ event) {
    string tag;
    event.get("TagName", tag);
    int64 state;
    if (event.get("state", state))
        return "received " + tag + " state " + state;
    return "received " + tag;
}
)");
    const std::string logPath = folder.file("zkt_server.log");
    // The script asks for probe/x.xml in app_data. The slash becomes an underscore, so the file
    // lands directly in the run's folder.
    const std::string dataPath = folder.file("probe_x.xml");
    RunResult run = runServer(folder.path(), {"verbose", "init_command=metagame_selfstart probe.as probe"},
                              TIME_LIMIT_SECONDS, true, [&]() {
                                  // No exit command is sent, so the callback decides how long the
                                  // server is given. It waits for the launcher's end and for the
                                  // saved file, since either could come last.
                                  auto deadline = std::chrono::steady_clock::now() +
                                                  std::chrono::seconds(TIME_LIMIT_SECONDS);
                                  while (std::chrono::steady_clock::now() < deadline &&
                                         (TestSupport::readFileText(logPath).find("\nmetagame launcher ending\n") ==
                                              std::string::npos ||
                                          !fs::exists(dataPath)))
                                      std::this_thread::sleep_for(std::chrono::milliseconds(50));
                              });
    const std::string log = TestSupport::readFileText(logPath);
    size_t at = 0;
    for (const char* line : {"script path=probe/scripts/probe.as", "starting metagame", "ERROR, unhandled type id: 1",
                             "SCRIPT:received pause_event state 0", "SCRIPT:received dummy_event",
                             "metagame launcher ending"}) {
        // The search starts at the previous match, so the lines must appear in this order. A line
        // that is not found leaves the position unchanged, and the ones after it are still
        // checked.
        size_t found = log.find(std::string("\n") + line + "\n", at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << log;
        if (found != std::string::npos)
            at = found;
    }
    const std::string& out = run.output;
    // The unhandled type belongs to the boolean value: it is reported here and does not appear in
    // the saved element below, while the other four values do.
    EXPECT_NE(out.find("ERROR, unhandled type id: 1\n"), std::string::npos) << out;
    size_t command = out.find("   command class change_game_settings\n");
    EXPECT_NE(command, std::string::npos) << out;
    // Searched from the command line onwards, so the value is the one printed for this command.
    // The printed label is max_soldier, without the final s of the attribute.
    EXPECT_NE(out.find("     max_soldier 137\n", command), std::string::npos) << out;
    // Shows how each kind of value is written: the real number gets six decimals, the text 05
    // keeps its zero, and 4294967297, which is 2 to the power of 32 plus 1, comes out as its low
    // 32 bits, 1.
    EXPECT_NE(TestSupport::readFileText(dataPath).find("<d big=\"1\" i=\"5\" r=\"0.100000\" s=\"05\" />"),
              std::string::npos);
}

// Resident memory of a process in bytes, 0 when it cannot be read.

TEST(ServerProgram, KeepsItsMemoryWhileAScriptFloodsTheMetagameChannel) {
    // The callback writes to the server's console. If the server were already gone, SIGPIPE would
    // end the whole test program; ignored, the write just fails and exitSent stays false. The
    // setting holds for the entire process.
    signal(SIGPIPE, SIG_IGN);
    TestSupport::TempFolder folder;
    linkContent(folder);
    folder.write("flood/scripts/flood.as", R"(void main(dictionary@ parameters) {
    dictionary document = {{"TagName", "flood"}, {"text", "a document the server has no use for"}};
    while (true)
        commsWrite(document);
}
)");
    const std::string logPath = folder.file("zkt_server.log");
    // runServer gets its address and the callback reads the process id and the console from it
    // while the server runs, so it has to exist before the call.
    RunningServer server;
    size_t startBytes = 0;
    size_t mostBytes = 0;
    bool exitSent = false;
    RunResult run = runServer(
        folder.path(), {"init_command=metagame_selfstart flood.as flood"}, TIME_LIMIT_SECONDS, true,
        [&]() {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TIME_LIMIT_SECONDS);
            while (std::chrono::steady_clock::now() < deadline &&
                   TestSupport::readFileText(logPath).find("\nstarting metagame\n") == std::string::npos)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // Measured once the metagame is starting, so the memory for the loaded game is part of
            // the base and only the growth under the flood is judged.
            startBytes = residentBytes(server.pid);
            // Samples ten times a second for 20 seconds and keeps the largest value, because a
            // peak could have passed by the time the flood ends.
            auto floodEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < floodEnd) {
                mostBytes = std::max(mostBytes, residentBytes(server.pid));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            const std::string exit = "exit\n";
            // A partial write would leave the command without its line break, so only the full
            // length counts as sent.
            exitSent = write(server.console, exit.data(), exit.size()) == static_cast<ssize_t>(exit.size());
        },
        true, &server);
    EXPECT_TRUE(exitSent);
    // The script loops without a pause and never returns, so the server has to stop it in order to
    // exit.
    ASSERT_TRUE(run.finished) << "exit did not stop the flooded server";
    EXPECT_EQ(run.status, 0);
    // A start value of 0 means that the memory could not be read, and the bound below would then
    // compare against nothing real.
    ASSERT_GT(startBytes, 0u);
    // Allows 200 MiB of growth. A queue without a limit would keep growing for as long as the
    // script writes.
    EXPECT_LT(mostBytes, startBytes + 200u * 1024 * 1024) << "from " << startBytes << " to " << mostBytes;
    const std::string log = TestSupport::readFileText(logPath);
    const std::string warning = "WARNING, the metagame script writes faster than the server reads";
    size_t warnings = 0;
    for (size_t at = log.find(warning); at != std::string::npos; at = log.find(warning, at + 1))
        ++warnings;
    // Dropping or holding back documents must be announced at least once. Only the first 4000
    // characters of the log are shown on failure, as a flooded log can be long.
    EXPECT_GE(warnings, 1u) << log.substr(0, 4000);
}

// A client's Authentication payload, as the wire format has it.
std::string authenticationPayload(const std::string& name) {
    // Writes machine number 1, so it fits only the first client of a server, whose peer index is
    // 0. For other clients the two-argument version from TestSupport takes the machine number.
    std::string out;
    for (int32_t value : {int32_t(Network::MESSAGE_AUTHENTICATION), 1, ContentTables::GAME_VERSION})
        TestSupport::appendInt32(out, value);
    TestSupport::appendString(out, name);
    TestSupport::appendString(out, "digest");
    TestSupport::appendUInt64(out, 0x0000000100000002ull);
    out.push_back('\0');
    TestSupport::appendString(out, "rid");
    return out;
}

std::string messageTag(int32_t type) {
    // The first four bytes of a message with this type, for comparison with the start of a
    // received payload.
    std::string out;
    TestSupport::appendInt32(out, type);
    return out;
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    // Moves on by one character after each hit, so overlapping hits count too: "aa" occurs twice
    // in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(ServerProgram, AnAuthenticationFloodNeitherStarvesTheConsoleNorOtherPeers) {
    signal(SIGPIPE, SIG_IGN);
    using Event = TestSupport::NetProbe::Event;
    TestSupport::TempFolder folder;
    linkContent(folder);
    const uint16_t port = TestSupport::NetProbe::findFreePort(42235);
    ASSERT_NE(port, 0);
    const std::string logPath = folder.file("zkt_server.log");
    RunningServer server;
    // Reads the whole log again every 50 ms for up to 30 seconds. The last read after the loop
    // decides, so text that arrives at the very end still counts.
    auto waitForLog = [&](const std::string& text) {
        for (int i = 0; i < 600 && TestSupport::readFileText(logPath).find(text) == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return TestSupport::readFileText(logPath).find(text) != std::string::npos;
    };
    auto say = [&](const std::string& line) {
        const std::string text = line + "\n";
        return write(server.console, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    };
    int setups = 0;
    Event last;
    bool statusAnswered = false;
    std::string secondWelcome;
    RunResult run = runServer(
        folder.path(),
        {"verbose", "skip_nat_server_usage", "init_command=start_server " + std::to_string(port) + " probe 0 0"},
        TIME_LIMIT_SECONDS, true,
        [&] {
            if (!waitForLog("\nserver ready\n"))
                return;
            TestSupport::NetProbe flooder;
            // Takes the welcome off the queue first, so that the replies counted below are replies
            // to the authentications.
            if (!flooder.connect(port, nullptr) || flooder.next(nullptr).kind != Event::RECEIVED)
                return;
            for (int i = 0; i < 20 && flooder.isConnected(); ++i) {
                // Asks for the status after the first authentication, while the flood is still
                // going on, so the console has to be served between the messages.
                if (i == 1)
                    say("status");
                // The same authentication each time. The first one is in turn, and any repeat
                // comes when the server no longer expects one. The short wait of 5 ms after it
                // keeps the pressure up.
                flooder.sendPayload(authenticationPayload("Flooder"));
                Event event = flooder.next(nullptr, 5);
                if (event.kind == Event::RECEIVED)
                    setups += event.payload.substr(0, 4) == messageTag(Network::MESSAGE_RESOURCE_SETUP) ? 1 : 0;
                if (event.kind != Event::NONE)
                    last = event;
            }
            // Reads what is still queued until the disconnection turns up or nothing more comes.
            // On silence the loop is left before last is overwritten, so last keeps the final real
            // event.
            for (Event event; last.kind != Event::DISCONNECTED; last = event) {
                event = flooder.next(nullptr);
                if (event.kind == Event::NONE)
                    break;
                setups += event.kind == Event::RECEIVED ? 1 : 0;
            }
            // The console's answer is looked for in the log, which repeats it with the console:
            // prefix because the run is verbose.
            statusAnswered = waitForLog("\nconsole: * max_soldiers=");
            // A new client must still get its welcome after the flood, so the flooding one has not
            // used up the server for others.
            TestSupport::NetProbe second;
            if (second.connect(port, nullptr))
                secondWelcome = second.next(nullptr).payload;
            say("exit");
        },
        true, &server);
    const std::string log = TestSupport::readFileText(logPath);
    // The answer to the first may still be queued when a repeat in the same
    // network service disconnects the peer at once: never more than one.
    EXPECT_LE(setups, 1) << log;
    EXPECT_EQ(last.kind, Event::DISCONNECTED) << log;
    // The reason of the disconnection, the same number that a wrong digest gets in the profile
    // test.
    EXPECT_EQ(last.data, 5u);
    // Exactly one warning, although up to 20 messages were sent: the peer is dropped at the first
    // repeat and its later messages add no lines.
    EXPECT_EQ(countOf(log, "WARNING, message 6 out of turn"), 1u) << log;
    EXPECT_TRUE(statusAnswered) << log;
    EXPECT_EQ(secondWelcome.substr(0, 4), messageTag(Network::MESSAGE_WELCOME)) << log;
    ASSERT_TRUE(run.finished) << "exit did not stop the server\n" << log;
    EXPECT_EQ(run.status, 0);
}

TEST(ServerProgram, StatusListsThePeersThatHoldASlotWithoutJoining) {
    signal(SIGPIPE, SIG_IGN);
    TestSupport::TempFolder folder;
    linkContent(folder);
    const uint16_t port = TestSupport::NetProbe::findFreePort(42335);
    ASSERT_NE(port, 0);
    const std::string logPath = folder.file("zkt_server.log");
    RunningServer server;
    bool accepted = false;
    bool listed = false;
    // Verbose: the log then shows what the console printed.
    RunResult run = runServer(
        folder.path(),
        {"verbose", "skip_nat_server_usage", "init_command=start_server " + std::to_string(port) + " probe 0 0"},
        TIME_LIMIT_SECONDS, true,
        [&] {
            if (TestSupport::waitForFileText(logPath, "\nserver ready\n", std::string::npos, 30) == std::string::npos)
                return;
            // Both probes must live until the status has been answered. Each stops at a different
            // step of joining and keeps its slot there.
            TestSupport::NetProbe loading;
            TestSupport::NetProbe silent;
            if (!loading.connect(port, nullptr, 20000) || payloadType(loading.next(nullptr, 20000)) != 5)
                return;
            // Authenticates and gets the resource setup but sends no join, so it stays in the
            // state awaiting join. The other probe sends nothing after its welcome and stays in
            // the state awaiting authentication.
            loading.sendPayload(authenticationPayload("LOADING"));
            accepted = payloadType(loading.next(nullptr, 20000)) == Network::MESSAGE_RESOURCE_SETUP;
            if (!silent.connect(port, nullptr, 20000) || payloadType(silent.next(nullptr, 20000)) != 5)
                return;
            TestSupport::writeConsoleLine(server, "status");
            listed = TestSupport::waitForFileText(logPath, "console: Status - Peers not joined (2)", 0, 30) !=
                     std::string::npos;
            TestSupport::writeConsoleLine(server, "exit");
        },
        true, &server);
    const std::string log = TestSupport::readFileText(logPath);
    EXPECT_TRUE(accepted) << log;
    EXPECT_TRUE(listed) << run.output;
    // Both clients connect over the loopback, so their entries in the status start with that
    // address. They are listed in the order of their machine numbers.
    const std::vector<std::string> peers = linesStartingWith(run.output, "   * 127.0.0.1:");
    ASSERT_EQ(peers.size(), 2u) << run.output;
    EXPECT_NE(peers[0].find(", machine=1 state=awaiting join waited="), std::string::npos) << peers[0];
    EXPECT_NE(peers[1].find(", machine=2 state=awaiting authentication waited="), std::string::npos) << peers[1];
    // Peers that hold a slot without joining are not counted as players.
    EXPECT_NE(run.output.find("   Status - Players (0)\n"), std::string::npos) << run.output;
    ASSERT_TRUE(run.finished) << log;
    EXPECT_EQ(run.status, 0);
}

TEST(ServerProgram, TalksToAMetagameThroughNamedPipes) {
    TestSupport::TempFolder folder;
    linkContent(folder);
    const std::string toMetagame = folder.file("to_metagame");
    const std::string fromMetagame = folder.file("from_metagame");
    // The directions are named from the server's side: it reads commands from its in pipe and
    // writes events to its out pipe. The metagame uses the same two pipes the other way round.
    folder.write("metagame.xml",
                 "<metagame><interface in='" + fromMetagame + "' out='" + toMetagame + "' /></metagame>");
    const char* const userQuit = "<user_quit_event />";
    TestSupport::PipePeer metagame(toMetagame, fromMetagame);
    bool privatePipes = false;
    std::string keepAlive;
    std::string pause;
    std::string query;
    bool quitHeard = false;
    auto talk = [&] {
        // Gives up after half of the time limit, so a server that never opens the pipes still
        // leaves time for the run to end.
        if (!metagame.connect(TIME_LIMIT_SECONDS / 2))
            return;
        struct stat in;
        struct stat out;
        // Checks that both paths are pipes and not ordinary files, and that only the owner may
        // read or write them.
        privatePipes = stat(fromMetagame.c_str(), &in) == 0 && stat(toMetagame.c_str(), &out) == 0 &&
                       S_ISFIFO(in.st_mode) && S_ISFIFO(out.st_mode) && (in.st_mode & 0777) == 0600 &&
                       (out.st_mode & 0777) == 0600;
        if (metagame.waitForFrame("<dummy_event />", 20.0f))
            keepAlive = metagame.lastFrame();
        // A frame may hold a plain console command as well as an XML command. This one starts the
        // metagame, and the pause event is what follows it.
        metagame.writeFrame("metagame_selfstart probe.php");
        if (metagame.waitForFrame("<pause_event state=\"0\" />", 20.0f))
            pause = metagame.lastFrame();
        metagame.writeFrame("<command class=\"change_game_settings\" max_soldiers=\"137\" />");
        // Queries and checks naming nothing, or a file outside the folder,
        // are answered as far as they can be; the server goes on.
        metagame.writeFrame("<command class=\"add_hitbox_check\" id=\"none\" instance_type=\"vehicle\" "
                            "instance_id=\"99\" />");
        // Each part of the query has something wrong with it: an unknown faction, an unknown
        // class, values that are no numbers, and a file outside the folder. The server has to
        // answer with whatever remains.
        metagame.writeFrame("<command class=\"make_query\" id=\"5\"><data class=\"faction\" id=\"9\" />"
                            "<data class=\"resources\" faction_id=\"77\" weapons=\"1\" /><data class=\"nope\" />"
                            "<data class=\"characters\" range=\"abc\" faction_id=\"x\" />"
                            "<data class=\"vehicle\" id=\"1e99\" />"
                            "<data class=\"saved_data\" filename=\"../../settings.xml\" /></command>");
        // Other frames, such as the regular dummy events, may come before the answer, so frames
        // are read until one starts with the result of query 5 or 20 seconds are over.
        const auto queryDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (query.rfind("<query_result query_id=\"5\"", 0) != 0 &&
               std::chrono::steady_clock::now() < queryDeadline)
            query = metagame.readFrame(1.0f);
        metagame.writeFrame("status");
        // Two commands in one frame, separated like those in init_command. The status sent alone
        // and the one here give the two outputs that are counted after the run.
        metagame.writeFrame("status;quit");
        quitHeard = metagame.waitForFrame(userQuit, 20.0f);
    };
    RunResult run = runServer(folder.path(), {"pipes"}, TIME_LIMIT_SECONDS, true, talk, true);
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(privatePipes);
    // A frame is the length of its text, right-aligned in eight columns, followed by the text:
    // <dummy_event /> has 15 characters, and the pause event below has 25.
    EXPECT_EQ(keepAlive, "      15<dummy_event />");
    EXPECT_EQ(pause, "      25<pause_event state=\"0\" />");
    // The vehicle number 1e99 is not usable and is answered as -1. The result closes right after
    // it, so the saved_data entry for the file outside the folder added nothing.
    EXPECT_NE(query.find("<vehicle id=\"-1\" /></query_result>"), std::string::npos) << query;
    EXPECT_EQ(query.find("<faction "), std::string::npos) << query;
    EXPECT_TRUE(quitHeard);

    const std::string& out = run.output;
    const size_t status = out.find("   * max_soldiers=137\n");
    // Starts one character after the first match, so the second status has to be a separate one.
    const size_t second = out.find("   * max_soldiers=137\n", status + 1);
    const size_t exitRequested = out.find("   Exit requested\n");
    EXPECT_NE(status, std::string::npos) << out;
    EXPECT_NE(second, std::string::npos) << out;
    EXPECT_LT(second, exitRequested) << out;
    EXPECT_NE(exitRequested, std::string::npos) << out;
    // The server removes both pipes when it exits, so a later start does not find old ones.
    EXPECT_FALSE(fs::exists(toMetagame));
    EXPECT_FALSE(fs::exists(fromMetagame));
}

TEST(ServerProgram, RunsThePhpMetagameThroughThePipeLauncher) {
    // The shell returns 0 only if it finds php. Without it the test is skipped instead of failed.
    if (std::system("command -v php > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "php is not installed (make deps installs php-cli): the php metagame run is skipped";
    TestSupport::TempFolder folder;
    linkContent(folder);
    fs::create_directories(folder.file("tools/php"));
    fs::copy_file(fs::path(ZKT_SOURCE_DIR) / "tools/php/php5", folder.file("tools/php/php5"));
    // The launcher script has to be executable by its owner, because the server starts it as a
    // program.
    fs::permissions(folder.file("tools/php/php5"), fs::perms::owner_all);
    folder.write("probe/scripts/probe.php",
                 TestSupport::readFileText(std::string(ZKT_SOURCE_DIR) + "/tests/app/PipeMetagameProbe.php"));
    const std::string in = folder.file("in");
    const std::string out = folder.file("out");
    folder.write("metagame.xml", "<metagame><interface in='" + in + "' out='" + out + "' /></metagame>");
    // The words after the package name are handed on to the script, which learns from them which
    // two pipes to open.
    RunResult run = runServer(folder.path(), {"pipes", "init_command=metagame_selfstart probe.php probe " + in + " " + out},
                              TIME_LIMIT_SECONDS);
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.status, 0);
    const size_t status = run.output.find("   * max_soldiers=137\n");
    const size_t exitRequested = run.output.find("   Exit requested\n");
    EXPECT_NE(status, std::string::npos) << run.output;
    EXPECT_NE(exitRequested, std::string::npos) << run.output;
    // The limit set by the script must show in a status before the exit, so its command arrived
    // while the server was still running.
    EXPECT_LT(status, exitRequested) << run.output;
}

namespace {

// What loading the demo map logs, in order, with the counts the map defines.
const char* const CROSSING_LOAD_LINES[] = {
    "loading world objects\n",
    "layer: materials\n",
    "layer: bases\n",
    "layer: road\n",
    "layer: layer1\n",
    "walls set to be merged = 3\n",
    "merged walls created = 1\n",
    "post process objects done\n",
    "attaching ladders, 2\n",
    "attaching signs\n",
    "road network\n  nodes: 44\n  connections: 44\n",
    "generate water nav map done\n  nodes: 70\n  connections: 70\n",
    // One pass per network resolver: the bases' and the bridge's.
    "generate ground nav map done\n  nodes: 1288\n  connections: 1288\n",
    "generate ground nav map done\n  nodes: 2510\n  connections: 2510\n",
    "generate ground nav map done\n  nodes: 3387\n  connections: 3387\n",
    // The first match, on the fixed seed of the default save.
    "game reset\n",
    "savename _default.save\n",
    "new game created\n",
    "game init done\n",
};


}  // namespace

// The demo map loads through every reader of the map loader: any fault on the
// way shows as a missing or changed line, a warning or a failed start.
TEST(ServerProgram, LoadsTheDemoMapEndToEnd) {
    TestSupport::TempFolder folder;
    linkContent(folder);
    // As an operator starts on a fresh checkout: the first run has no
    // settings file, the second the one the first left.
    std::vector<std::string> randomLines;
    // Both runs get the same start words. What differs is the settings file, so equal results show
    // that keeping the map there does not change the match.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // Each run is judged by its own log; lines of the first run would otherwise satisfy the
        // checks of the second.
        fs::remove(folder.file("zkt_server.log"));
        RunResult result = runServer(
            folder.path(), {"map=media/packages/vanilla/maps/crossing", "init_command=status;exit"}, TIME_LIMIT_SECONDS);
        ASSERT_TRUE(result.finished) << result.output;
        EXPECT_EQ(result.status, 0);
        // The map's sides shuffled, the bridge to the first faction by the
        // division; Fernhill's two bases hold 25 soldiers, Redfield's one 16.
        for (const char* line : {"   * map=media/packages/vanilla/maps/crossing\n", "   * max_soldiers=39\n",
                                 "   * Fernhill count/capacity=", " / 25\n", "   * Redfield count/capacity=",
                                 " / 16\n", "   * North: owner=1\n", "   * South: owner=0\n",
                                 "   * Bridge: owner=0\n"})
            EXPECT_NE(result.output.find(line), std::string::npos) << line << result.output;

        const std::string log = TestSupport::readFileText(folder.file("zkt_server.log"));
        // The position moves forward with each match, so the lines must come in the listed order.
        // An entry with line breaks inside also demands that its lines follow each other directly.
        size_t at = 0;
        size_t start = std::string::npos;
        for (const char* line : CROSSING_LOAD_LINES) {
            size_t found = log.find(std::string("\n") + line, at);
            ASSERT_NE(found, std::string::npos) << line << "\n" << log;
            if (start == std::string::npos)
                start = found;
            at = found + 1;
        }
        EXPECT_TRUE(endsWithCallsFile(log, log.find("\nloading calls in "))) << log;
        // Cuts out the log from the first listed line up to the last one, so that complaints from
        // before or after the load are not counted against the map.
        const std::string loading = log.substr(start, at - start);
        for (const char* prefix : {"CHECK", "ERROR", "WARNING"})
            EXPECT_EQ(linesStartingWith(loading, prefix), std::vector<std::string>()) << prefix;

        // These lines are compared whole, so both runs must log the same values in the same order.
        // An empty list would make the comparison pass without proving anything, hence the check
        // below.
        std::vector<std::string> random = linesStartingWith(log, "r=");
        EXPECT_FALSE(random.empty());
        if (run == 0)
            randomLines = random;
        else
            EXPECT_EQ(random, randomLines);

        TiXmlDocument settings;
        // Reads the file as XML, which also shows that the server left a well-formed document
        // behind.
        ASSERT_TRUE(settings.LoadFile(folder.file("settings.xml").c_str()));
        const TiXmlElement* root = settings.FirstChildElement("settings");
        ASSERT_NE(root, nullptr);
        const TiXmlElement* kept = root->FirstChildElement("map_resource_location");
        ASSERT_NE(kept, nullptr);
        EXPECT_STREQ(kept->GetText(), "media/packages/vanilla/maps/crossing");
    }
}

// The large demo map as an operator starts it: with the default match
// settings (13 soldiers per base) every base has an owner and the two sides'
// capacities add up to 400; nothing in the log is a fault.
TEST(ServerProgram, LoadsTheLargeDemoMapForFourHundredSoldiers) {
    TestSupport::TempFolder folder;
    linkContent(folder);
    RunResult run = runServer(folder.path(), {"map=media/packages/vanilla/maps/valley", "init_command=status;exit"},
                              TIME_LIMIT_SECONDS);
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.status, 0);
    // 32 bases with 13 soldiers each give 416. The small demo map follows the same rule: its 3
    // bases give the 39 expected above.
    EXPECT_NE(run.output.find("   * max_soldiers=416\n"), std::string::npos) << run.output;
    int sides = 0;
    int capacity = 0;
    int owned = 0;
    // A side's line looks like "   * Fernhill count/capacity=3 / 25". The search for the slash
    // with its spaces starts at the count, and the 3 characters skipped bring stoi to 25.
    for (const std::string& line : linesStartingWith(run.output, "   * ")) {
        const size_t at = line.find(" count/capacity=");
        if (at != std::string::npos) {
            ++sides;
            capacity += std::stoi(line.substr(line.find(" / ", at) + 3));
        }
        // Counts the bases that belong to one of the two sides. A base without an owner is left
        // out and makes the total fall short of 32.
        if (line.find(": owner=0") != std::string::npos || line.find(": owner=1") != std::string::npos)
            ++owned;
    }
    EXPECT_EQ(sides, 2) << run.output;
    EXPECT_EQ(capacity, 400) << run.output;
    EXPECT_EQ(owned, 32) << run.output;

    const std::string log = TestSupport::readFileText(folder.file("zkt_server.log"));
    EXPECT_NE(log.find("\ngame init done\n"), std::string::npos);
    // Here the whole log must be clean, not only the part about loading the map.
    for (const char* prefix : {"CHECK", "ERROR", "WARNING"})
        EXPECT_EQ(linesStartingWith(log, prefix), std::vector<std::string>()) << prefix;
}

namespace {

const char* const CROSSING = "media/packages/vanilla/maps/crossing";

// A map that passes or fails the check before a change, then stops its load.
struct BrokenMap {
    // Serves as the name of the map's folder and of the command file that changes to it. The log
    // checks search for it as well, so it has to be unique in the list.
    const char* name;
    const char* file;
    std::string content;
    // What the log says about the stop, at a change and at a start alike.
    const char* stop;
};

// Builds the list from the demo map's files at each call. The order is fixed, and a later test
// takes the first entry as its example.
std::vector<BrokenMap> brokenMaps() {
    const std::string crossing = std::string(ZKT_SOURCE_DIR) + "/" + CROSSING;
    const std::string heightmap = TestSupport::readFileText(crossing + "/terrain5_heightmap.png");
    std::string svg = TestSupport::readFileText(crossing + "/objects.svg");
    // Must match the text in the map's file exactly, including the line break and the indentation,
    // because it is searched as plain text.
    const std::string baseX = "x=\"904\"\n       y=\"500\"";
    std::string farBase = svg;
    // replace throws when it is given npos as a position, so the text is looked up first. The new
    // coordinate is a valid number that lies far outside any map.
    if (farBase.find(baseX) != std::string::npos)
        farBase.replace(farBase.find(baseX), baseX.size(), "x=\"1e300\"\n       y=\"500\"");
    // More calls than spawn and item events can name in their one byte.
    std::string crowdedCalls = TestSupport::readFileText(crossing + "/map_config.xml");
    // One byte can tell 256 values apart. The 256 calls added here come on top of 2 others, which
    // gives the 258 in the expected error.
    std::string calls = "<calls>";
    for (int32_t i = 0; i < 256; ++i)
        calls += "<call key=\"extra" + std::to_string(i) + ".call\" />";
    // The new block goes directly before the closing tag, so the document stays well formed and
    // only the number of calls is at fault.
    if (crowdedCalls.find("</map_config>") != std::string::npos)
        crowdedCalls.insert(crowdedCalls.find("</map_config>"), calls + "</calls>");
    return {
        // The header (with the image's size) is whole; the pixels are cut.
        {"cut_heightmap", "terrain5_heightmap.png", heightmap.substr(0, 120), "terrain5_heightmap.png"},
        {"far_base", "objects.svg", farBase, "ERROR, base = North"},
        {"broken_static_objects", "all_static_objects.xml", "<nothing />",
         "CHECK: static_objects or static_object element not found"},
        {"unparsed_svg", "objects.svg", svg.substr(0, svg.size() / 2), "objects.svg"},
        {"crowded_calls", "map_config.xml", crowdedCalls, "ERROR, too many call definitions, 258, "},
    };
}

// The project's content with the broken maps beside the demo maps, each a
// copy of the demo map with one file replaced.
void linkContentWithBrokenMaps(const TestSupport::TempFolder& folder) {
    const fs::path source = fs::path(ZKT_SOURCE_DIR) / "media";
    const fs::path media = folder.file("media");
    const fs::path vanilla = media / "packages/vanilla";
    // These folders are real ones, unlike their entries, because the broken maps must be added
    // beside linked ones without touching the project's content.
    fs::create_directories(vanilla / "maps");
    // Links whole entries where nothing changes. The packages folder is left out here, and maps in
    // the next loop, because each has to hold something of its own.
    for (const fs::directory_entry& entry : fs::directory_iterator(source))
        if (entry.path().filename() != "packages")
            fs::create_directory_symlink(entry.path(), media / entry.path().filename());
    for (const fs::directory_entry& entry : fs::directory_iterator(source / "packages/vanilla"))
        if (entry.path().filename() != "maps")
            fs::create_directory_symlink(entry.path(), vanilla / entry.path().filename());
    for (const char* map : {"lobby", "crossing"})
        fs::create_directory_symlink(source / "packages/vanilla/maps" / map, vanilla / "maps" / map);
    for (const BrokenMap& broken : brokenMaps()) {
        // A copy and not a link: the write that follows replaces one file, and through a link it
        // would change the project's own map.
        fs::copy(source / "packages/vanilla/maps/crossing", vanilla / "maps" / broken.name);
        folder.write(std::string("media/packages/vanilla/maps/") + broken.name + "/" + broken.file, broken.content);
    }
}

// Neither the console's nor the metagame's change_map to a map that stops its
// load ends a running server: it returns to the map it had. One run per way
// in keeps each within the time a test has.
void changeToEachBrokenMap(bool throughMetagame) {
    TestSupport::TempFolder folder;
    linkContentWithBrokenMaps(folder);
    // A settings file to keep the map word in.
    folder.write("settings.xml", "<settings />");

    // The chain starts with a status on the demo map and adds one after each attempted change, so
    // there is a status to compare for every broken map.
    std::string commands = "status";
    for (const BrokenMap& broken : brokenMaps()) {
        const std::string map = std::string("vanilla/maps/") + broken.name;
        // The file is written for both ways in, but only the metagame way executes it. It names
        // the map with its full path, whereas the console command leaves out media/packages/.
        folder.write(std::string(broken.name) + ".xml",
                     "<command class='change_map' map='media/packages/" + map + "' />");
        commands += throughMetagame ? ";execute " + std::string(broken.name) + ".xml" : ";change_map " + map;
        commands += ";status";
    }
    commands += ";change_map vanilla/maps/lobby;status;exit";
    // Twice the usual limit, because a single run loads the demo map and tries each of the broken
    // maps before it changes to the lobby.
    RunResult run = runServer(folder.path(), {"map=" + std::string(CROSSING), "init_command=" + commands},
                              TIME_LIMIT_SECONDS * 2);
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;

    const std::string log = TestSupport::readFileText(folder.file("zkt_server.log"));
    // The console prints its refusals, the metagame logs them.
    std::vector<std::string> lines = linesStartingWith(log, "");
    // Console lines lose their three leading spaces here, so that the comparisons below can treat
    // them like log lines.
    for (const std::string& line : linesStartingWith(run.output, "   "))
        lines.push_back(line.substr(3));
    for (const BrokenMap& broken : brokenMaps()) {
        SCOPED_TRACE(broken.name);
        // Refused before the change, or undone after it.
        const std::string refused = std::string("change_map cancelled, map media/packages/vanilla/maps/") + broken.name;
        const std::string undone = std::string(", returning to ") + CROSSING;
        // Each broken map must leave exactly one trace: either it is refused before the change or
        // the change is undone. Which of the two happens is left open.
        size_t refusals = 0;
        size_t returns = 0;
        for (const std::string& line : lines) {
            // The text after the name closes it, so a map whose name merely begins like another
            // one is not counted for it.
            if (line.rfind(refused + " unusable: ", 0) == 0)
                ++refusals;
            // The line has to start with the failure, name the reason and end with the map
            // returned to. Its length is compared first, because the subtraction would wrap around
            // on a shorter line.
            if (line.rfind("ERROR, map change failed, ", 0) == 0 && line.find(broken.stop) != std::string::npos &&
                line.size() > undone.size() && line.compare(line.size() - undone.size(), undone.size(), undone) == 0)
                ++returns;
        }
        EXPECT_EQ(refusals + returns, 1u) << log;
    }
    // The server went on: no halt was written.
    EXPECT_EQ(log.find("!!!EXECUTION HALTED!!!"), std::string::npos) << log;
    // Every status between the changes shows the demo map again; the last
    // change works.
    const std::string crossingStatus = std::string("   * map=") + CROSSING + "\n";
    size_t statuses = 0;
    for (size_t at = run.output.find(crossingStatus); at != std::string::npos;
         at = run.output.find(crossingStatus, at + 1))
        ++statuses;
    // One status before the changes and one after each of the 5 broken maps make 6. The last
    // status shows the lobby and is not among them.
    EXPECT_EQ(statuses, 1 + brokenMaps().size()) << run.output;
    EXPECT_NE(run.output.find("   * map=media/packages/vanilla/maps/lobby\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("   Exit requested\n"), std::string::npos) << run.output;
}


}  // namespace

TEST(ServerProgram, ReturnsToItsMapWhenAConsoleMapChangeStops) { changeToEachBrokenMap(false); }

TEST(ServerProgram, ReturnsToItsMapWhenAMetagameMapChangeStops) { changeToEachBrokenMap(true); }

// An online server's map change sends the players off to load the new map and
// stops the network before the load; when the load stops, the server comes
// back online on the map it had, where the players find it again.
TEST(ServerProgram, ComesBackOnlineOnItsMapWhenAnOnlineMapChangeStops) {
    TestSupport::TempFolder folder;
    linkContentWithBrokenMaps(folder);
    // A settings file to keep the map word in.
    folder.write("settings.xml", "<settings />");
    const uint16_t port = TestSupport::NetProbe::findFreePort(42335);
    ASSERT_NE(port, 0);
    const std::string logFile = folder.file("zkt_server.log");
    std::string welcome;
    auto probe = [&] {
        // The log already has a server ready line from the first start. Searching for the second
        // one from the failure onwards makes sure that the server has come back before the client
        // connects.
        const size_t failed = TestSupport::waitForFileText(logFile, "\nERROR, map change failed, ", std::string::npos,
                                                           TIME_LIMIT_SECONDS);
        if (failed == std::string::npos ||
            TestSupport::waitForFileText(logFile, "\nserver ready\n", failed, TIME_LIMIT_SECONDS) == std::string::npos)
            return;
        TestSupport::NetProbe client;
        if (client.connect(port, nullptr, 30000))
            welcome = client.next(nullptr, 30000).payload;
    };
    RunResult run = runServer(folder.path(),
                              {"map=" + std::string(CROSSING), "skip_nat_server_usage",
                               "init_command=start_server " + std::to_string(port) +
                                   " probe 0 0;change_map vanilla/maps/broken_static_objects"},
                              TIME_LIMIT_SECONDS * 2, true, probe);
    // The same welcome with peer index 0 that the first client of a fresh server gets.
    EXPECT_EQ(welcome, std::string("\x05\0\0\0\0\0\0\0", 8)) << run.output;

    const std::string log = TestSupport::readFileText(logFile);
    const size_t stopped = log.find("\nstop online at change_map\n");
    const size_t failed = log.find("\nERROR, map change failed, ");
    ASSERT_NE(failed, std::string::npos) << log;
    // The network must stop before the load fails, otherwise the players would not have been sent
    // off first.
    EXPECT_LT(stopped, failed) << log;
    EXPECT_NE(log.find(std::string(", returning to ") + CROSSING + "\n", failed), std::string::npos) << log;
    EXPECT_EQ(log.find("!!!EXECUTION HALTED!!!"), std::string::npos) << log;
}

// At a start the same maps stop the program with their reason, and the map
// the settings file kept stays there for the next start; without a settings
// file none names the map that stopped.
TEST(ServerProgram, StopsAtAStartOnABrokenMapAndKeepsTheMapBefore) {
    TestSupport::TempFolder folder;
    linkContentWithBrokenMaps(folder);
    // As an earlier start on the demo map left it.
    const std::string kept = std::string("<map_resource_location>") + CROSSING + "</map_resource_location>";
    // The element is kept as a string because the same text is searched again after each failed
    // start.
    folder.write("settings.xml", "<settings>" + kept + "</settings>");

    for (const BrokenMap& broken : brokenMaps()) {
        SCOPED_TRACE(broken.name);
        fs::remove(folder.file("zkt_server.log"));
        RunResult run = runServer(
            folder.path(), {std::string("map=media/packages/vanilla/maps/") + broken.name, "init_command=exit"},
            TIME_LIMIT_SECONDS);
        ASSERT_TRUE(run.finished) << run.output;
        // A broken map at the start ends the program with status 1, while a failed change in a
        // running server leads back to the map before.
        EXPECT_EQ(run.status, 1) << run.output;
        const std::string log = TestSupport::readFileText(folder.file("zkt_server.log"));
        const size_t halted = log.find("\n!!!EXECUTION HALTED!!!\n");
        ASSERT_NE(halted, std::string::npos) << log;
        // Finds the line just before the halt: the search starts one character ahead of the break
        // that ends that line. In "a\nERR\n!!!" the halt is found at 5, the break before at 1, and
        // the cut is "\nERR".
        const size_t reason = log.rfind('\n', halted - 1);
        EXPECT_NE(log.substr(reason, halted - reason).find(broken.stop), std::string::npos) << log;
        EXPECT_NE(TestSupport::readFileText(folder.file("settings.xml")).find(kept), std::string::npos);
    }

    // A first start on a broken map leaves no word behind for the next.
    fs::remove(folder.file("settings.xml"));
    // One map is enough here, since the point is the settings file and not the way in which the
    // load stops.
    const BrokenMap broken = brokenMaps().front();
    RunResult run = runServer(
        folder.path(), {std::string("map=media/packages/vanilla/maps/") + broken.name, "init_command=exit"},
        TIME_LIMIT_SECONDS);
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(TestSupport::readFileText(folder.file("settings.xml")).find(broken.name), std::string::npos);
}


// The summary profile carries the statistics and the journal's completed keys
// from one game to the next; an older one has its awards converted.
TEST(ServerProgram, KeepsTheSummaryProfileAcrossGames) {
    TestSupport::TempFolder folder;
    linkContent(folder);
    // The first game runs in a fresh folder and must have ended before the profile is written, so
    // that nothing it saves can replace the older profile.
    RunResult first = runServer(folder.path(), {"init_command=exit"}, TIME_LIMIT_SECONDS);
    ASSERT_TRUE(first.finished && first.status == 0) << first.output;
    // An older profile with version 58. Its awards are named only by a display text or not at all,
    // and its journal holds one key that the map to be played does not know.
    folder.write("summary_profile.xml",
                 "<profile game_version='58'><stats kills='4'>"
                 "<monitor><award name_hint='Kill combo 3x' count='2'/></monitor><monitor><award count='1'/></monitor>"
                 "</stats><journal><completed_entry key='earlier_map'/></journal></profile>");
    RunResult result = runServer(
        folder.path(), {"map=media/packages/vanilla/maps/crossing", "complete_journal", "init_command=exit"},
        TIME_LIMIT_SECONDS);
    ASSERT_TRUE(result.finished) << result.output;
    EXPECT_EQ(result.status, 0);

    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile(folder.file("summary_profile.xml").c_str()));
    const TiXmlElement* profile = document.RootElement();
    ASSERT_NE(profile, nullptr);
    // The version is raised to the current one, and the number of kills must come through
    // unchanged.
    EXPECT_STREQ(profile->Attribute("game_version"), "118");
    const TiXmlElement* stats = profile->FirstChildElement("stats");
    ASSERT_NE(stats, nullptr);
    EXPECT_STREQ(stats->Attribute("kills"), "4");
    std::vector<const TiXmlElement*> monitors;
    for (const TiXmlElement* monitor = stats->FirstChildElement("monitor"); monitor;
         monitor = monitor->NextSiblingElement("monitor"))
        monitors.push_back(monitor);
    // The older file had two monitors, and the saved one has five. The first two are the converted
    // ones, so they are found by position.
    ASSERT_EQ(monitors.size(), 5u);
    EXPECT_STREQ(monitors[0]->Attribute("name"), "kill combo");
    // The display text "Kill combo 3x" is split up: the name becomes kill combo, the 3 becomes the
    // entry's combo, and the count of 2 stays.
    const TiXmlElement* entry = monitors[0]->FirstChildElement("entry");
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->Attribute("combo"), "3");
    EXPECT_STREQ(entry->Attribute("count"), "2");
    // The second monitor had only a bare award with count 1, which is expected back as a longest
    // death streak of 5.
    EXPECT_STREQ(monitors[1]->Attribute("longest_death_streak"), "5");

    // Every entry of the map's journal, "start" first, then the earlier key.
    std::vector<std::string> keys;
    const TiXmlElement* journal = profile->FirstChildElement("journal");
    ASSERT_NE(journal, nullptr);
    for (const TiXmlElement* completed = journal->FirstChildElement("completed_entry"); completed;
         completed = completed->NextSiblingElement("completed_entry"))
        keys.push_back(completed->Attribute("key"));
    // The complete_journal word completes all 17 entries of the map's journal: start comes first
    // and the others are sorted by key. The key from the older profile is kept at the end.
    EXPECT_EQ(keys, (std::vector<std::string>{"start", "base_capture/enemy", "base_capture/friendly",
                                              "challenge/pickups/1", "challenge/pickups/2", "challenge/pickups/3",
                                              "challenge/riflemen/1", "challenge/riflemen/2",
                                              "challenge/riflemen/3", "comms_disable/enemy", "destroy/pickup/enemy",
                                              "destroy/pickup/friendly", "inspect/pickup/any", "match_end/enemy",
                                              "match_end/friendly", "spawn/pickup/enemy", "spawn/pickup/friendly",
                                              "earlier_map"}));
}

TEST(ServerProgram, PlayersJoinChatAndLeaveOverTheLoopback) {
    TestSupport::TempFolder folder;
    linkContent(folder);
    const uint16_t port = TestSupport::NetProbe::findFreePort(42335);
    ASSERT_NE(port, 0);
    // These start with values that no successful run produces, so a callback that returns early is
    // noticed in the checks after the run.
    int32_t firstMachine = -1;
    std::vector<int32_t> firstTypes;
    std::string firstStreams;
    int32_t secondMachine = -1;
    std::string secondStreams;
    bool chatSeen = false;
    uint32_t wrongNameReason = 0;
    uint32_t versionReason = 0;
    uint32_t nameInUseReason = 0;
    bool otherStaysConnected = false;
    std::string leaveStreams;
    bool leaveSeen = false;
    auto play = [&] {
        const std::string logFile = folder.file("zkt_server.log");
        for (int i = 0; i < 1200 && TestSupport::readFileText(logFile).find("\nserver ready\n") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        TestSupport::NetProbe first;
        // Connects, reads the welcome and authenticates. A result of 0 or less means that one of
        // these steps failed.
        firstMachine = authenticate(first, port, "EAGLE");
        if (firstMachine <= 0)
            return;
        first.sendPayload(joinInput(firstMachine, "EAGLE", 118, {}));
        // The complete sync first, then the streams.
        for (int i = 0; i < 2; ++i) {
            TestSupport::NetProbe::Event event = first.next(nullptr, LOOPBACK_WAIT_MS);
            firstTypes.push_back(typeOf(event));
            if (typeOf(event) == 3)
                firstStreams = event.payload;
        }

        TestSupport::NetProbe second;
        secondMachine = authenticate(second, port, "HAWK");
        if (secondMachine <= 0)
            return;
        // The chat line travels in the same message as the join, so the server has to take in the
        // player before it handles the chat.
        second.sendPayload(joinInput(secondMachine, "HAWK", 118, {"hello"}));
        // Reads what the first client receives, in spite of the variable's name. Both the
        // announcement of HAWK and the chat line must reach the other player.
        chatSeen = streamsUntil(first, "hello", secondStreams);

        // A third joins under another name than it authenticated with, a
        // fourth with another version: each costs only its own connection.
        TestSupport::NetProbe third;
        const int32_t thirdMachine = authenticate(third, port, "OWL");
        if (thirdMachine > 0) {
            // Uses the name of a player who is online, but the refusal is about the difference
            // from OWL, the name it authenticated with.
            third.sendPayload(joinInput(thirdMachine, "EAGLE", 118, {}));
            wrongNameReason = refusalReason(third);
        }
        TestSupport::NetProbe fourth;
        const int32_t fourthMachine = authenticate(fourth, port, "CROW");
        if (fourthMachine > 0) {
            fourth.sendPayload(joinInput(fourthMachine, "CROW", 117, {}));
            versionReason = refusalReason(fourth);
        }
        // A name in use is refused at the authentication already.
        TestSupport::NetProbe fifth;
        // Goes through the steps one by one, because this client is expected to fail at the
        // authentication and its reason must be read there.
        if (fifth.connect(port, nullptr, LOOPBACK_WAIT_MS)) {
            const int32_t fifthMachine = welcomedMachine(nextOfType(fifth, 5));
            if (fifthMachine > 0) {
                fifth.sendPayload(authenticationPayload(fifthMachine, "EAGLE"));
                nameInUseReason = refusalReason(fifth);
            }
        }
        // Taken before the second client leaves on purpose, so it speaks only of the effect that
        // the refused clients had.
        otherStaysConnected = second.isConnected() && first.isConnected();

        second.disconnect();
        leaveSeen = streamsUntil(first, "HAWK disconnected", leaveStreams);
    };
    RunResult run = runServer(folder.path(),
                              {"skip_nat_server_usage", "init_command=start_server " + std::to_string(port) + " probe 0 0"},
                              TIME_LIMIT_SECONDS, true, play);
    const std::string log = TestSupport::readFileText(folder.file("zkt_server.log"));
    ASSERT_EQ(firstMachine, 1) << log;
    // The first message must be the complete sync, type 0, and the second one the streams, type 3.
    ASSERT_EQ(firstTypes, (std::vector<int32_t>{0, 3})) << log;
    // Message 3 holds two streams (no soldier yet): the global one with the
    // announcement, then the machine's own with, per faction, its groups'
    // resources (46) and markers (50), and the world situation (56).
    ASSERT_GE(firstStreams.size(), 8u);
    // Bytes 0 to 3 hold the message type and bytes 4 to 7 the number of streams.
    EXPECT_EQ(firstStreams.substr(4, 4), int32Bytes(2));
    EXPECT_NE(firstStreams.find("EAGLE connected"), std::string::npos);
    // The byte 0x32 is 50, the markers, and 0x38 below is 56, the world situation.
    EXPECT_NE(firstStreams.find(std::string("\x32", 1)), std::string::npos);
    EXPECT_NE(firstStreams.find(std::string("\x38", 1)), std::string::npos);
    EXPECT_EQ(secondMachine, 2) << log;
    EXPECT_NE(secondStreams.find("HAWK connected"), std::string::npos) << log;
    EXPECT_TRUE(chatSeen) << log;
    // The reasons differ by cause: 5 for a name other than the authenticated one, 1 for another
    // version and 6 for a name already in use.
    EXPECT_EQ(wrongNameReason, 5u) << log;
    EXPECT_EQ(versionReason, 1u) << log;
    EXPECT_EQ(nameInUseReason, 6u) << log;
    EXPECT_TRUE(otherStaysConnected);
    EXPECT_NE(log.find("Client not accepted, join name differs from authentication"), std::string::npos);
    EXPECT_NE(log.find("Client not accepted, version mismatch, 117"), std::string::npos);
    EXPECT_TRUE(leaveSeen) << log;
    EXPECT_NE(leaveStreams.find("HAWK disconnected"), std::string::npos);
}


// One player asks for whole object updates 50,000 times a message, 30
// messages a second, for 10 seconds.
TEST(ServerUnderLoad, AFloodOfObjectUpdateRequestsStallsNeitherTheServerNorItsOtherPlayers) {
    using Clock = std::chrono::steady_clock;
    using Event = TestSupport::NetProbe::Event;
    signal(SIGPIPE, SIG_IGN);
    TestSupport::TempFolder folder;
    linkContent(folder);
    const uint16_t port = TestSupport::NetProbe::findFreePort(42435);
    ASSERT_NE(port, 0);
    const std::string logPath = folder.file("zkt_server.log");
    // A sanitized server keeps what it frees aside for a while (the
    // quarantine): its growth would hide the server's own.
    const char* asanOptions = std::getenv("ASAN_OPTIONS");
    // Keeps options that are already set and adds its own after a colon, so an empty value becomes
    // just quarantine_size_mb=1. It must stand before runServer, as the server takes its
    // environment from this process.
    ScopedEnvironment quarantine("ASAN_OPTIONS", std::string(asanOptions ? asanOptions : "") +
                                                   (asanOptions && *asanOptions ? ":" : "") + "quarantine_size_mb=1");
    RunningServer server;
    bool joined = false;
    int scheduledObjects = 0;
    int scheduledVehicles = 0;
    bool bystanderStays = false;
    size_t startBytes = 0;
    size_t mostBytes = 0;
    int statusAsked = 0;
    int statusAnswered = 0;
    double slowestStatus = 0.0;
    auto flood = [&] {
        if (TestSupport::waitForFileText(logPath, "\nserver ready\n", std::string::npos, TIME_LIMIT_SECONDS) ==
            std::string::npos)
            return;
        TestSupport::NetProbe bystander;
        TestSupport::NetProbe attacker;
        const int32_t bystanderMachine = authenticate(bystander, port, "HAWK");
        const int32_t attackerMachine = authenticate(attacker, port, "EAGLE");
        if (bystanderMachine <= 0 || attackerMachine <= 0)
            return;
        // The input code for a respawn. Each player sends it once after joining, because the
        // updates measured here need a soldier.
        const char respawn = 1;
        for (auto* player : {&bystander, &attacker}) {
            const int32_t machine = player == &bystander ? bystanderMachine : attackerMachine;
            player->sendPayload(joinInput(machine, player == &bystander ? "HAWK" : "EAGLE", 118, {}));
            player->sendPayload(repeatedInput(machine, respawn, 1));
        }
        // Updates come to a player with a soldier.
        if (typeOf(nextOfType(bystander, 1)) != 1)
            return;
        joined = true;
        // Measured after both players have joined, so only the growth during the flood counts.
        startBytes = residentBytes(server.pid);

        // Read by the console thread while this thread clears it, so it has to be atomic. The
        // status counters need no such protection: only the console thread writes them, and they
        // are read after the join.
        std::atomic<bool> flooding{true};
        std::thread console([&] {
            while (flooding) {
                // Remembers the log's size before asking, so that the answer to an earlier status
                // cannot be taken for this one.
                const size_t from = TestSupport::readFileText(logPath).size();
                const auto asked = Clock::now();
                // Counted before the line is sent. If the write fails or no answer comes within 10
                // seconds, the thread ends with one more question than answers, and the comparison
                // after the run fails.
                ++statusAsked;
                if (!TestSupport::writeConsoleLine(server, "status"))
                    return;
                if (TestSupport::waitForFileText(logPath, "console: * max_soldiers=", from, 10) == std::string::npos)
                    return;
                ++statusAnswered;
                slowestStatus = std::max(slowestStatus, std::chrono::duration<double>(Clock::now() - asked).count());
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        });
        const char requestObjectUpdate = 9;
        // Built once and sent again and again, so that the test spends its time on sending and not
        // on building messages.
        const std::string requests = repeatedInput(attackerMachine, requestObjectUpdate, 50000);
        const auto start = Clock::now();
        auto nextFlood = start;
        auto nextMeasure = start;
        while (Clock::now() - start < std::chrono::seconds(10)) {
            if (Clock::now() >= nextFlood) {
                attacker.sendPayload(requests);
                // Adds to the planned time and not to the current one, so a late turn is made up
                // for. Over 10 seconds this gives about 300 messages, or 15 million requests.
                nextFlood += std::chrono::milliseconds(33);
            }
            if (Clock::now() >= nextMeasure) {
                mostBytes = std::max(mostBytes, residentBytes(server.pid));
                nextMeasure += std::chrono::milliseconds(100);
            }
            // Takes the replies off the flooding player's queue and drops them; only the
            // bystander's updates are counted.
            attacker.next(nullptr, 1);
            const Event event = bystander.next(nullptr, 1);
            // Message 1: the kind, then whether the player asked for it.
            if (typeOf(event) == 1 && event.payload.size() > 5 && event.payload[5] == 0) {
                // Kind 0 is an object update and kind 1 a vehicle update. Only those that were not
                // asked for count, because they show that the server keeps its own schedule.
                scheduledObjects += event.payload[4] == 0 ? 1 : 0;
                scheduledVehicles += event.payload[4] == 1 ? 1 : 0;
            }
        }
        flooding = false;
        // The thread must be joined before its object goes out of scope, since destroying a
        // joinable std::thread ends the program.
        console.join();
        bystanderStays = bystander.isConnected();
    };
    // Sends exit on every path, even if the flood returns early, so the server is told to stop in
    // any case.
    auto play = [&] {
        flood();
        TestSupport::writeConsoleLine(server, "exit");
    };
    const std::string startServer = "init_command=start_server " + std::to_string(port) + " probe 0 0";
    RunResult run = runServer(folder.path(), {"verbose", "skip_nat_server_usage", startServer}, TIME_LIMIT_SECONDS, true,
                              play, true, &server);
    const std::string log = TestSupport::readFileText(logPath);
    ASSERT_TRUE(joined) << log.substr(0, 8000);
    // Every 2 s and every 0.5 s: a few may fall outside the 10 s.
    EXPECT_GE(scheduledObjects, 3);
    // At one every 0.5 seconds about 20 vehicle updates fall into the 10 seconds, and at one every
    // 2 seconds about 5 object updates. The bounds of 12 and 3 leave room for a slow machine.
    EXPECT_GE(scheduledVehicles, 12);
    EXPECT_TRUE(bystanderStays);
    EXPECT_GE(statusAsked, 5);
    EXPECT_EQ(statusAnswered, statusAsked);
    // No status may take longer than a second, even though the flood keeps running while it is
    // answered.
    EXPECT_LE(slowestStatus, 1.0);
    ASSERT_GT(startBytes, 0u);
    // Allows 20 MiB of growth, so requests must not pile up in memory faster than they are
    // handled.
    EXPECT_LT(mostBytes, startBytes + 20u * 1024 * 1024) << "from " << startBytes << " to " << mostBytes;
    ASSERT_TRUE(run.finished) << "exit did not stop the server";
    EXPECT_EQ(run.status, 0);
}
