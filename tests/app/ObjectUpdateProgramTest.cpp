#include "tests/support/NetProbe.h"
#include "tests/support/ProgramPeers.h"
#include "tests/support/ServerRun.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// What the scheduled object updates of a running server give a crowd of
// players: the real program on the loopback.

namespace {

using UpdateClock = std::chrono::steady_clock;
using UpdateEvent = TestSupport::NetProbe::Event;
using TestSupport::secondsSince;
using TestSupport::typeOf;

// Only catches a server that hangs: a loaded machine starts it slowly.
const int UPDATE_TIME_LIMIT_SECONDS = 120;
const int PLAYER_COUNT = 64;
// The server's default share of one address.
const int PLAYERS_PER_ADDRESS = 8;
const double PERIODS[2] = {2.0, 0.5};
// Three 30 Hz steps: one that the schedule rounds a due update up to, two
// for a late step of the server on a loaded machine (measured up to
// 0.06 s over the period, release or sanitized); the time these clients
// did not look is added. Before, a round of 64 clients took 64 steps,
// 2.13 s, for either kind.
const double GAP_MARGIN_SECONDS = 0.1;

// The kind of a scheduled object update (message 1, not requested); -1 for
// anything else.
int scheduledKind(const UpdateEvent& event) {
    if (typeOf(event) != 1 || event.payload.size() < 6 || event.payload[5] != 0)
        return -1;
    const int kind = event.payload[4];
    return kind == 0 || kind == 1 ? kind : -1;
}

// A joined player who sends our client's controls every 30 Hz frame once
// his soldier stands, and times the scheduled updates he receives.
struct UpdatedPlayer {
    void take(const UpdateEvent& event) {
        if (person < 0)
            person = TestSupport::spawnedPerson(event, machine);
        // A peer state: its type, its count, then the receiver's soldier's
        // position.
        if (typeOf(event) == 2 && event.payload.size() >= 20) {
            std::memcpy(at, event.payload.data() + 8, sizeof(at));
            placed = true;
        }
        const int kind = scheduledKind(event);
        if (kind < 0)
            return;
        const auto now = UpdateClock::now();
        seen[kind] = true;
        longest[kind] = std::max(longest[kind], std::chrono::duration<double>(now - last[kind]).count());
        last[kind] = now;
        ++received[kind];
    }
    void sendControls() {
        if (person < 0 || !placed)
            return;
        std::string payload = TestSupport::controlsPayload(person, std::string(), at);
        // After the type, the count and the soldier's reference.
        payload[12] = char(sequence++);
        probe->sendPayload(payload);
    }
    // Gaps from now on: the first from now, the last until the end.
    void startMeasuring(UpdateClock::time_point start) {
        for (int kind = 0; kind < 2; ++kind) {
            last[kind] = start;
            longest[kind] = 0.0;
            received[kind] = 0;
        }
    }
    void endMeasuring(UpdateClock::time_point end) {
        for (int kind = 0; kind < 2; ++kind)
            longest[kind] = std::max(longest[kind], std::chrono::duration<double>(end - last[kind]).count());
    }

    std::unique_ptr<TestSupport::NetProbe> probe;
    int32_t machine = -1;
    int32_t person = -1;
    float at[3] = {0.0f, 0.0f, 0.0f};
    bool placed = false;
    int sequence = 0;
    bool seen[2] = {false, false};
    UpdateClock::time_point last[2];
    double longest[2] = {0.0, 0.0};
    int received[2] = {0, 0};
};

// Takes in what has come to every player; false when nothing had.
bool takeArrivals(std::vector<UpdatedPlayer>& players) {
    bool any = false;
    for (UpdatedPlayer& player : players) {
        if (!player.probe)
            continue;
        for (UpdateEvent event = player.probe->poll(); event.kind != UpdateEvent::NONE; event = player.probe->poll()) {
            any = true;
            player.take(event);
        }
    }
    return any;
}

// Runs the players' clients for the seconds, or until the condition holds
// (checked between frames): the longest the clients did not look at what
// came, by which an arrival may be timed late.
template <typename Done>
double playFor(std::vector<UpdatedPlayer>& players, double seconds, const Done& done) {
    const auto start = UpdateClock::now();
    const std::chrono::microseconds frame(33333);
    // Each player at his own moment of the frame, as clients are.
    std::vector<UpdateClock::time_point> nextFrames;
    for (size_t i = 0; i < players.size(); ++i)
        nextFrames.push_back(start + frame * i / players.size());
    auto looked = start;
    double longestAway = 0.0;
    while (secondsSince(start) < seconds && !done()) {
        const auto now = UpdateClock::now();
        for (size_t i = 0; i < players.size(); ++i) {
            if (now < nextFrames[i])
                continue;
            players[i].sendControls();
            nextFrames[i] += frame;
        }
        const bool any = takeArrivals(players);
        longestAway = std::max(longestAway, secondsSince(looked));
        looked = UpdateClock::now();
        if (!any)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return longestAway;
}

}  // namespace

// Sixty-four players of eight addresses join and spawn, each sending what
// our client sends; for five seconds each must get a kind-0 update every
// 2.0 s and a kind-1 update every 0.5 s, within a step or so.
TEST(ScheduledUpdates, SixtyFourPlayersEachGetBothKindsWithinTheirPeriods) {
    signal(SIGPIPE, SIG_IGN);
    TestSupport::TempFolder folder;
    TestSupport::linkContent(folder);
    const uint16_t port = TestSupport::NetProbe::findFreePort(46535);
    ASSERT_NE(port, 0);
    const std::string logPath = folder.file("zkt_server.log");
    TestSupport::RunningServer server;
    const double measureSeconds = 5.0;
    std::vector<UpdatedPlayer> players(PLAYER_COUNT);
    bool ready = false;
    double readySeconds = 0.0;
    int stayed = 0;
    double processorShare = 0.0;
    double away = 0.0;
    auto play = [&] {
        if (TestSupport::waitForFileText(logPath, "\nserver ready\n", std::string::npos, UPDATE_TIME_LIMIT_SECONDS) ==
            std::string::npos)
            return;
        const auto joining = UpdateClock::now();
        for (int i = 0; i < PLAYER_COUNT; ++i) {
            const std::string source = "127.0.0." + std::to_string(2 + i / PLAYERS_PER_ADDRESS);
            UpdatedPlayer& player = players[size_t(i)];
            player.probe = std::make_unique<TestSupport::NetProbe>(source.c_str());
            player.machine = TestSupport::joinAndSpawn(*player.probe, port, "SCOUT" + std::to_string(i));
            if (player.machine <= 0)
                return;
            takeArrivals(players);
        }
        // Every soldier stands and has had both kinds once.
        auto allUpdated = [&] {
            return std::all_of(players.begin(), players.end(), [](const UpdatedPlayer& player) {
                return player.person >= 0 && player.seen[0] && player.seen[1];
            });
        };
        playFor(players, 30.0, allUpdated);
        readySeconds = secondsSince(joining);
        if (!allUpdated())
            return;
        ready = true;
        const auto start = UpdateClock::now();
        const double processorBefore = TestSupport::processorSeconds(server.pid);
        for (UpdatedPlayer& player : players)
            player.startMeasuring(start);
        away = playFor(players, measureSeconds, [] { return false; });
        const auto end = UpdateClock::now();
        processorShare = (TestSupport::processorSeconds(server.pid) - processorBefore) / secondsSince(start);
        for (UpdatedPlayer& player : players) {
            player.endMeasuring(end);
            stayed += player.probe->isConnected() ? 1 : 0;
        }
    };
    auto run = [&] {
        play();
        TestSupport::writeConsoleLine(server, "exit");
    };
    const char* lobby = "map=media/packages/vanilla/maps/lobby";
    const std::string startServer = "init_command=start_server " + std::to_string(port) + " probe 0 0";
    const TestSupport::RunResult result = TestSupport::runServer(
        folder.path(), {"skip_nat_server_usage", lobby, startServer}, UPDATE_TIME_LIMIT_SECONDS, true, run, true, &server);
    const std::string log = TestSupport::readFileText(logPath);
    ASSERT_TRUE(ready) << "after " << readySeconds << " s\n" << log.substr(log.size() > 8000 ? log.size() - 8000 : 0);
    for (int kind = 0; kind < 2; ++kind) {
        double longest = 0.0;
        int fewest = 1 << 30;
        int most = 0;
        for (const UpdatedPlayer& player : players) {
            longest = std::max(longest, player.longest[kind]);
            fewest = std::min(fewest, player.received[kind]);
            most = std::max(most, player.received[kind]);
        }
        std::printf("[ figures ] kind %d: longest gap %.3f s (period %.1f s), %d to %d each in %.0f s; ready after "
                    "%.1f s\n",
                    kind, longest, PERIODS[kind], fewest, most, measureSeconds, readySeconds);
        EXPECT_LE(longest, PERIODS[kind] + GAP_MARGIN_SECONDS + away) << "kind " << kind;
        // Nobody is sent one twice a period.
        EXPECT_LE(most, int(measureSeconds / PERIODS[kind]) + 1) << "kind " << kind;
    }
    std::printf("[ figures ] server's processor share %.2f; the clients looked away at most %.3f s\n", processorShare,
                away);
    EXPECT_EQ(stayed, PLAYER_COUNT);
    ASSERT_TRUE(result.finished);
}
