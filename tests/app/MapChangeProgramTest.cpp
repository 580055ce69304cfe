#include "app/Application.h"
#include "app/Call.h"
#include "app/ClientSettings.h"
#include "app/HeadlessIntro.h"
#include "game/Game.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NetProbe.h"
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
