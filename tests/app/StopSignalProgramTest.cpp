#include "tests/support/NetProbe.h"
#include "tests/support/ProgramPeers.h"
#include "tests/support/ServerRun.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Event = TestSupport::NetProbe::Event;
using Clock = std::chrono::steady_clock;

// Only catches a server that hangs: a loaded machine starts it slowly.
const int STOP_TEST_LIMIT_SECONDS = 90;
// What an operator's service manager waits before it kills.
const auto STOP_WITHIN = std::chrono::seconds(5);

// The lines the log ends with when the console's exit stops a server with a
// joined player, in order.
const char* const EXIT_CLOSING_LINES[] = {"quit game", "save before exit?", "stopping server", "game uninitialized"};

// Whether the process ended within the time; it stays unreaped, so that the
// test's run of it still reads its status.
bool endsWithin(pid_t pid, Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    do {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (Clock::now() < deadline);
    return false;
}

// A port of its own for each run of the tests: other programs on the machine
// look for free ports from the same numbers.
uint16_t stopTestPort() { return TestSupport::NetProbe::findFreePort(static_cast<uint16_t>(43000 + getpid() % 2000)); }

// A server started online with its console open, and one player joined.
struct StopSignalServer {
    explicit StopSignalServer(uint16_t port) : port(port) { TestSupport::linkContent(folder); }

    std::vector<std::string> words() const {
        return {"skip_nat_server_usage", "init_command=start_server " + std::to_string(port) + " probe 0 0"};
    }
    std::string logText() const { return TestSupport::readFileText(folder.file("zkt_server.log")); }

    // False when the server did not get ready.
    bool ready() const {
        const auto deadline = Clock::now() + std::chrono::seconds(STOP_TEST_LIMIT_SECONDS);
        for (;;) {
            const std::string log = logText();
            if (log.find("\nserver ready\n") != std::string::npos)
                return true;
            // Another program took the port since it was found free.
            if (log.find("\nERROR, enet_host_create server failed\n") != std::string::npos || Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // Waits for the server, then joins the player; false when it could not.
    bool join() {
        if (!ready())
            return false;
        const int32_t machine = TestSupport::authenticate(player, port, "EAGLE");
        if (machine <= 0)
            return false;
        player.sendPayload(TestSupport::joinInput(machine, "EAGLE", 118, {}));
        std::string streams;
        return TestSupport::streamsUntil(player, "EAGLE connected", streams);
    }

    // Reads what the server sends until it drops the player or the time ends.
    Event disconnection(Clock::duration limit) {
        const auto deadline = Clock::now() + limit;
        for (int left = TestSupport::remainingMs(deadline); left > 0; left = TestSupport::remainingMs(deadline)) {
            Event event = player.next(nullptr, left);
            if (event.kind != Event::RECEIVED)
                return event;
        }
        return Event();
    }

    TestSupport::TempFolder folder;
    uint16_t port;
    TestSupport::NetProbe player;
    TestSupport::RunningServer running;
};

// The files of the server's profiles folder with the extension.
size_t storedFiles(const TestSupport::TempFolder& folder, const std::string& extension) {
    size_t count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder.file("profiles"), error)) {
        if (entry.path().extension() == extension)
            ++count;
    }
    return count;
}

}  // namespace

// A service manager's SIGTERM and an operator's Ctrl-C stop the server as the
// console's exit does, with the console's input still open: status 0, the
// joined player told, the log's closing lines written.
TEST(StopSignalProgram, StopsAsExitDoesWithAPlayerJoined) {
    std::signal(SIGPIPE, SIG_IGN);
    struct Case {
        const char* name;
        int signal;
    };
    for (const Case& c : {Case{"SIGTERM", SIGTERM}, Case{"SIGINT", SIGINT}}) {
        SCOPED_TRACE(c.name);
        const uint16_t port = stopTestPort();
        ASSERT_NE(port, 0);
        StopSignalServer server(port);
        bool joined = false;
        bool endedInTime = false;
        Event gone;
        TestSupport::RunResult run = TestSupport::runServer(
            server.folder.path(), server.words(), STOP_TEST_LIMIT_SECONDS, true,
            [&] {
                joined = server.join();
                if (!joined) {
                    kill(server.running.pid, SIGKILL);
                    return;
                }
                kill(server.running.pid, c.signal);
                const auto signalled = Clock::now();
                gone = server.disconnection(STOP_WITHIN);
                endedInTime = endsWithin(server.running.pid, STOP_WITHIN - (Clock::now() - signalled));
            },
            true, &server.running);
        const std::string log = server.logText();
        ASSERT_TRUE(joined) << log;
        EXPECT_TRUE(endedInTime) << log;
        ASSERT_TRUE(run.finished) << log;
        EXPECT_EQ(run.status, 0) << log;
        EXPECT_EQ(gone.kind, Event::DISCONNECTED) << log;
        EXPECT_EQ(gone.data, 0u) << log;
        const std::string request = std::string("\nExit requested by ") + c.name + "\n";
        size_t at = log.find(request);
        EXPECT_NE(at, std::string::npos) << log;
        for (const char* line : EXIT_CLOSING_LINES) {
            at = log.find(std::string("\n") + line + "\n", at == std::string::npos ? 0 : at);
            EXPECT_NE(at, std::string::npos) << line << "\n" << log;
        }
        EXPECT_NE(run.output.find("   Exit requested by " + std::string(c.name) + "\n"), std::string::npos)
            << run.output;
    }
}

// Every player connected when the server stops, or changes its map, keeps
// what he played, as one who leaves does: those who leave in the instant of
// the stop (their leave not yet handled) too. The players answer the
// server's goodbye, so a stop is prompt.
TEST(StopSignalProgram, EveryConnectedPlayersProfileIsWrittenWhenTheServerStops) {
    std::signal(SIGPIPE, SIG_IGN);
    const int PLAYERS = 8;
    const int LEAVING = 4;
    const double STOP_SECONDS = 2.0;
    struct Case {
        const char* name;
        // The operator's console line; without one, the signal.
        const char* line;
        int signal;
        // The process ends; else the server stops and starts again.
        bool ends;
    };
    const Case cases[] = {{"exit", "exit", 0, true},
                          {"SIGTERM", nullptr, SIGTERM, true},
                          {"map change", "change_map vanilla/maps/lobby", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint16_t port = stopTestPort();
        ASSERT_NE(port, 0);
        StopSignalServer server(port);
        int spawned = 0;
        double stopSeconds = -1.0;
        TestSupport::RunResult run = TestSupport::runServer(
            server.folder.path(), server.words(), STOP_TEST_LIMIT_SECONDS, true,
            [&] {
                std::vector<std::unique_ptr<TestSupport::NetProbe>> players;
                const bool ready = server.ready();
                for (int i = 0; ready && i < PLAYERS; ++i) {
                    players.push_back(std::make_unique<TestSupport::NetProbe>());
                    const std::string name = "PLAYER" + std::to_string(i);
                    const int32_t machine = TestSupport::joinAndSpawn(*players.back(), port, name);
                    if (machine <= 0 || TestSupport::soldierPersonId(*players.back(), machine) < 0)
                        break;
                    ++spawned;
                }
                if (spawned < PLAYERS) {
                    kill(server.running.pid, SIGKILL);
                    return;
                }
                // The players keep up with what the server sends, as live
                // clients do, and so answer its goodbye at once.
                const auto keepUp = [&players] {
                    for (const auto& player : players) {
                        while (player->next(nullptr, 1).kind == Event::RECEIVED) {
                        }
                    }
                };
                keepUp();
                for (int i = PLAYERS - LEAVING; i < PLAYERS; ++i)
                    players[size_t(i)]->disconnect();
                const auto stopped = Clock::now();
                if (c.line)
                    TestSupport::writeConsoleLine(server.running, c.line);
                else
                    kill(server.running.pid, c.signal);
                const auto isStopped = [&] {
                    return c.ends ? endsWithin(server.running.pid, Clock::duration::zero())
                                  : server.logText().find("\nstopping server\n") != std::string::npos;
                };
                bool done = false;
                while (!(done = isStopped()) && Clock::now() - stopped < STOP_WITHIN)
                    keepUp();
                if (done)
                    stopSeconds = TestSupport::secondsSince(stopped);
                if (!c.ends)
                    TestSupport::writeConsoleLine(server.running, "exit");
            },
            true, &server.running);
        const std::string log = server.logText();
        ASSERT_EQ(spawned, PLAYERS) << log;
        ASSERT_TRUE(run.finished) << log;
        EXPECT_EQ(run.status, 0) << log;
        EXPECT_GE(stopSeconds, 0.0) << log;
        // A map change gives the clients a second's notice first.
        if (c.ends) {
            EXPECT_LT(stopSeconds, STOP_SECONDS) << log;
        }
        const size_t profiles = storedFiles(server.folder, ".profile");
        const size_t persons = storedFiles(server.folder, ".person");
        RecordProperty(std::string(c.name) + " stop",
                       std::to_string(stopSeconds) + " s, " + std::to_string(profiles) + " profiles, " +
                           std::to_string(persons) + " persons");
        EXPECT_EQ(profiles, size_t(PLAYERS)) << log;
        EXPECT_EQ(persons, size_t(PLAYERS)) << log;
    }
}

// An operator who cannot wait for the stop signals again: the process ends at
// once, by the signal.
TEST(StopSignalProgram, ASecondSignalDuringTheStopEndsTheProcessAtOnce) {
    std::signal(SIGPIPE, SIG_IGN);
    const uint16_t port = stopTestPort();
    ASSERT_NE(port, 0);
    StopSignalServer server(port);
    bool joined = false;
    bool stopUnderWay = false;
    bool endedInTime = false;
    int endedBy = 0;
    TestSupport::RunResult run = TestSupport::runServer(
        server.folder.path(), server.words(), STOP_TEST_LIMIT_SECONDS, true,
        [&] {
            joined = server.join();
            if (!joined) {
                kill(server.running.pid, SIGKILL);
                return;
            }
            // The player no longer answers: the stop waits for its goodbye.
            kill(server.running.pid, SIGTERM);
            stopUnderWay = TestSupport::waitForFileText(server.folder.file("zkt_server.log"), "\nquit game\n",
                                                        std::string::npos, 5) != std::string::npos;
            kill(server.running.pid, SIGTERM);
            endedInTime = endsWithin(server.running.pid, std::chrono::seconds(2));
            siginfo_t info{};
            if (endedInTime && waitid(P_PID, static_cast<id_t>(server.running.pid), &info,
                                      WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_code == CLD_KILLED)
                endedBy = info.si_status;
        },
        true, &server.running);
    const std::string log = server.logText();
    ASSERT_TRUE(joined) << log;
    EXPECT_TRUE(stopUnderWay) << log;
    EXPECT_TRUE(endedInTime) << log;
    EXPECT_EQ(endedBy, SIGTERM) << log;
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(log.find("\nstopping server\n"), std::string::npos) << log;
}
