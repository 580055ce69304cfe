#include "app/Application.h"
#include "app/Call.h"
#include "app/ClientSettings.h"
#include "app/HeadlessIntro.h"
#include "game/Game.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NetProbe.h"
#include "tests/support/ProgramPeers.h"
#include "tests/support/ResourceGroup.h"
#include "tests/support/ServerRun.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char* const MAP_CHANGE_CROSSING = "media/packages/vanilla/maps/crossing";
const char* const MAP_CHANGE_LOBBY = "media/packages/vanilla/maps/lobby";
// Only catch a player that never gets back: each step loads a map in the
// server and in the player, sanitized, on a machine that may be loaded.
const int MAP_CHANGE_STEP_SECONDS = 120;
const int MAP_CHANGE_RUN_SECONDS = 4 * MAP_CHANGE_STEP_SECONDS;
// What the client logs when it takes the server's world after a join, when
// it applies a map change without overlays, and when its server drops it.
const char* const MAP_CHANGE_JOINED_LINE = "Complete sync packet received";
const char* const MAP_CHANGE_HEARD_LINE = "server overlays, 0";
const char* const MAP_CHANGE_DROPPED_LINE = "onDisconnected, reason=0";

// A player of the project's own client side, in this process: an application
// whose games a game factory makes, as a client program runs them, stepped
// frame by frame in real time.
class FollowingPlayer {
public:
    explicit FollowingPlayer(uint16_t port) {
        app.setIntro(std::make_unique<HeadlessIntro>(&app));
        app.setGameFactory([](Application* application) { return std::make_unique<Game>(application); });
        ClientSettings settings;
        settings.server_address = "127.0.0.1";
        settings.server_port = port;
        settings.user.name = "EAGLE";
        // The first join goes as a reload's does: the map first, then the
        // client's start, which waits for the server.
        app.requestModeChange(MAP_CHANGE_CROSSING, {}, {}, "", Application::GAME_KIND_CLIENT,
                              new Call3<ClientSettings, bool, bool>(&GameMode::startClient, settings, true, false));
    }
    ~FollowingPlayer() { app.shutdown(); }
    FollowingPlayer(const FollowingPlayer&) = delete;
    FollowingPlayer& operator=(const FollowingPlayer&) = delete;

    // A client on the map in the running game, which joined the server
    // after the log's first lines.
    bool joinedSince(size_t lines, const std::string& map) const {
        const Game* game = dynamic_cast<const Game*>(app.game());
        const std::vector<std::string>& log = capture.lines();
        return game && app.activeMode() == app.game() && game->getMapResourceLocation() == map && game->isClient() &&
               log.size() > lines && std::find(log.begin() + std::ptrdiff_t(lines), log.end(), MAP_CHANGE_JOINED_LINE) != log.end();
    }
    // Frames of the real time that passed, until the condition holds.
    bool stepUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(MAP_CHANGE_STEP_SECONDS);
        auto last = std::chrono::steady_clock::now();
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
            const auto now = std::chrono::steady_clock::now();
            app.frameStep(std::chrono::duration<float>(now - last).count());
            last = now;
        }
        return true;
    }

    TestSupport::LogCapture capture;
    TestSupport::GameWorkingFolder folder;
    TestSupport::EngineRoot root{true};
    TestSupport::ResourceGroup general{"General", {"media"}};
    Application app;
};

}  // namespace

// A player joined to the demo map follows the server when its console
// changes the map and again when its metagame does: the change reaches him
// before the server goes, he loads the same map and joins the server once it
// is back on it.
TEST(MapChangeProgram, AJoinedPlayerFollowsTheServerToEachNewMap) {
    std::signal(SIGPIPE, SIG_IGN);
    TestSupport::TempFolder folder;
    TestSupport::linkContent(folder);
    folder.write("to_crossing.xml", std::string("<command class='change_map' map='") + MAP_CHANGE_CROSSING + "' />");
    const uint16_t port = TestSupport::NetProbe::findFreePort(uint16_t(44000 + getpid() % 2000));
    ASSERT_NE(port, 0);
    struct Change {
        const char* line;
        const char* map;
    };
    const std::vector<Change> changes = {{"change_map vanilla/maps/lobby", MAP_CHANGE_LOBBY},
                                         {"execute to_crossing.xml", MAP_CHANGE_CROSSING}};
    const std::string logFile = folder.file("zkt_server.log");
    bool firstJoin = false;
    std::vector<bool> followed;
    std::vector<size_t> changeStarts;
    std::vector<std::string> heard;
    TestSupport::RunningServer running;
    TestSupport::RunResult run = TestSupport::runServer(
        folder.path(),
        {"map=" + std::string(MAP_CHANGE_CROSSING), "skip_nat_server_usage",
         "init_command=start_server " + std::to_string(port) + " probe 0 0"},
        MAP_CHANGE_RUN_SECONDS, true,
        [&] {
            if (TestSupport::waitForFileText(logFile, "\nserver ready\n", std::string::npos, MAP_CHANGE_STEP_SECONDS) ==
                std::string::npos)
                return;
            FollowingPlayer player(port);
            firstJoin = player.stepUntil([&] { return player.joinedSince(0, MAP_CHANGE_CROSSING); });
            for (size_t i = 0; firstJoin && i < changes.size(); ++i) {
                changeStarts.push_back(player.capture.lines().size());
                TestSupport::writeConsoleLine(running, changes[i].line);
                followed.push_back(
                    player.stepUntil([&] { return player.joinedSince(changeStarts.back(), changes[i].map); }));
                if (!followed.back())
                    break;
            }
            heard = player.capture.lines();
        },
        false, &running);
    const std::string log = TestSupport::readFileText(logFile);
    ASSERT_TRUE(firstJoin) << run.output << log;
    EXPECT_EQ(followed, std::vector<bool>(changes.size(), true)) << log;
    // Each change reached the player, as the server's map and its overlays
    // (none), before the server dropped him; the server stopped after it.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), MAP_CHANGE_HEARD_LINE), std::ptrdiff_t(changes.size()));
    for (size_t start : changeStarts) {
        const auto first = std::find_if(heard.begin() + std::ptrdiff_t(std::min(start, heard.size())), heard.end(),
                                        [](const std::string& line) {
                                            return line == MAP_CHANGE_HEARD_LINE || line == MAP_CHANGE_DROPPED_LINE;
                                        });
        ASSERT_NE(first, heard.end());
        EXPECT_EQ(*first, MAP_CHANGE_HEARD_LINE);
    }
    EXPECT_EQ(TestSupport::linesStartingWith(log, "stop online at change_map").size(), changes.size()) << log;
    EXPECT_EQ(log.find("!!!EXECUTION HALTED!!!"), std::string::npos) << log;
}

namespace {

// A LAN: the most players one address may hold, behind another address
// than the bystander's.
const size_t LAN_PLAYERS = 8;
const char* const LAN_ADDRESS = "127.0.0.2";
const int LAN_RUN_SECONDS = 180;

using LanProbes = std::vector<std::unique_ptr<TestSupport::NetProbe>>;

// The LAN's players and the bystander join together, as their clients do
// when the server is back after a map change: their probes, null where one
// did not get in.
LanProbes joinTogether(uint16_t port) {
    LanProbes probes(LAN_PLAYERS + 1);
    std::vector<std::thread> joining;
    for (size_t i = 0; i < probes.size(); ++i) {
        joining.emplace_back([&probes, port, i] {
            const bool lan = i < LAN_PLAYERS;
            auto probe = std::make_unique<TestSupport::NetProbe>(lan ? LAN_ADDRESS : nullptr);
            if (TestSupport::joinAndSpawn(*probe, port, lan ? "LAN" + std::to_string(i) : "HAWK") > 0)
                probes[i] = std::move(probe);
        });
    }
    for (std::thread& thread : joining)
        thread.join();
    return probes;
}

// Serves the probes until the condition holds; false when it did not
// within the time.
bool serveUntil(LanProbes& probes, const std::function<bool()>& done, double seconds) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (TestSupport::secondsSince(start) >= seconds)
            return false;
        for (auto& probe : probes)
            if (probe)
                probe->next(nullptr, 10);
    }
    return true;
}

// Whether the server applied every player's join after the offset.
bool allJoinedSince(const std::string& logPath, size_t from) {
    const std::string log = TestSupport::readFileText(logPath);
    return TestSupport::linesStartingWith(log.substr(std::min(from, log.size())), "Setting init data, machine id = ")
               .size() >= LAN_PLAYERS + 1;
}

size_t joinedCount(const LanProbes& probes) {
    return size_t(std::count_if(probes.begin(), probes.end(), [](const auto& probe) { return probe != nullptr; }));
}

// Every slot's three connect lines, in the part of the log of one server.
void expectEveryConnectLine(const std::string& log, const char* part) {
    EXPECT_EQ(TestSupport::linesStartingWith(log, std::string("A new peer connected from ") + LAN_ADDRESS + ":").size(),
              LAN_PLAYERS)
        << part;
    EXPECT_EQ(TestSupport::linesStartingWith(log, "A new peer connected from ").size(), LAN_PLAYERS + 1) << part;
    for (size_t slot = 0; slot <= LAN_PLAYERS; ++slot) {
        const std::string index = std::to_string(slot);
        EXPECT_EQ(TestSupport::linesStartingWith(log, "  peer index=" + index).size(), 1u) << part << index;
        EXPECT_EQ(TestSupport::linesStartingWith(log, "on new connection, sending welcome for peer index " + index)
                      .size(),
                  1u)
            << part << index;
    }
}

}  // namespace

// Eight players of one address (a LAN) and a bystander joined, the operator
// changes the map and they all come back at once: the log tells every
// connect of each, none is suppressed.
TEST(MapChangeProgram, ALansPlayersComingBackTogetherAreEachLogged) {
    std::signal(SIGPIPE, SIG_IGN);
    TestSupport::TempFolder folder;
    TestSupport::linkContent(folder);
    const uint16_t port = TestSupport::NetProbe::findFreePort(uint16_t(44000 + getpid() % 2000));
    ASSERT_NE(port, 0);
    const std::string logPath = folder.file("zkt_server.log");
    size_t joinedFirst = 0;
    size_t joinedAgain = 0;
    bool appliedFirst = false;
    bool appliedAgain = false;
    size_t changed = std::string::npos;
    TestSupport::RunningServer running;
    // The log's last line break: the lines that follow come after it.
    auto logEnd = [&] { return TestSupport::readFileText(logPath).size() - 1; };
    auto play = [&] {
        if (TestSupport::waitForFileText(logPath, "\nserver ready\n", std::string::npos, LAN_RUN_SECONDS) ==
            std::string::npos)
            return;
        const size_t ready = logEnd();
        LanProbes first = joinTogether(port);
        joinedFirst = joinedCount(first);
        appliedFirst = serveUntil(first, [&] { return allJoinedSince(logPath, ready); }, LAN_RUN_SECONDS);
        const size_t before = logEnd();
        TestSupport::writeConsoleLine(running, "change_map vanilla/maps/lobby");
        auto back = [&] {
            return TestSupport::readFileText(logPath).find("\nserver ready\n", before) != std::string::npos;
        };
        if (!serveUntil(first, back, LAN_RUN_SECONDS))
            return;
        changed = TestSupport::readFileText(logPath).find("\nstop online at change_map\n", before);
        first.clear();
        LanProbes again = joinTogether(port);
        joinedAgain = joinedCount(again);
        appliedAgain = serveUntil(again, [&] { return allJoinedSince(logPath, changed); }, LAN_RUN_SECONDS);
        // A suppressed line would be reported once its second is over.
        serveUntil(again, [] { return false; }, 1.5);
    };
    auto playThenExit = [&] {
        play();
        TestSupport::writeConsoleLine(running, "exit");
    };
    const TestSupport::RunResult run = TestSupport::runServer(
        folder.path(),
        {"skip_nat_server_usage", "map=" + std::string(MAP_CHANGE_CROSSING),
         "init_command=start_server " + std::to_string(port) + " probe 0 0"},
        LAN_RUN_SECONDS, true, playThenExit, true, &running);
    const std::string log = TestSupport::readFileText(logPath);
    ASSERT_EQ(joinedFirst, LAN_PLAYERS + 1) << run.output << log;
    EXPECT_TRUE(appliedFirst) << log;
    ASSERT_NE(changed, std::string::npos) << log;
    EXPECT_EQ(joinedAgain, LAN_PLAYERS + 1) << log;
    EXPECT_TRUE(appliedAgain) << log;
    EXPECT_EQ(log.find("suppressed"), std::string::npos) << log;
    expectEveryConnectLine(log.substr(0, changed), "before the change, peer index ");
    expectEveryConnectLine(log.substr(changed), "after the change, peer index ");
}
