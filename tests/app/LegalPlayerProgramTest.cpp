#include "tests/support/Bytes.h"
#include "tests/support/NetProbe.h"
#include "tests/support/ProgramPeers.h"
#include "tests/support/ServerRun.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// What the server's bounds leave a legal player: his controls delivered
// together after a stall, his last choice of faction, and his respawn after
// ones the game refused. The real program on the loopback.

namespace {

using LegalClock = std::chrono::steady_clock;
using TestSupport::int32Bytes;
using TestSupport::NetProbe;
using TestSupport::RunningServer;
using TestSupport::typeOf;

// Only catches a server that hangs: a loaded machine starts it slowly.
const int LEGAL_TIME_LIMIT_SECONDS = 120;

// Runs the server on crossing and plays what the play function does once
// it is ready; the log's text afterwards.
std::string runLegalPlay(uint16_t port, const std::function<void(RunningServer&, const std::string&)>& play) {
    signal(SIGPIPE, SIG_IGN);
    TestSupport::TempFolder folder;
    TestSupport::linkContent(folder);
    const std::string logPath = folder.file("zkt_server.log");
    RunningServer server;
    auto run = [&] {
        if (TestSupport::waitForFileText(logPath, "\nserver ready\n", std::string::npos, LEGAL_TIME_LIMIT_SECONDS) !=
            std::string::npos)
            play(server, logPath);
        TestSupport::writeConsoleLine(server, "exit");
    };
    TestSupport::runServer(folder.path(),
                           {"verbose", "skip_nat_server_usage", "map=media/packages/vanilla/maps/crossing",
                            "init_command=start_server " + std::to_string(port) + " probe 0 0"},
                           LEGAL_TIME_LIMIT_SECONDS, true, run, true, &server);
    return TestSupport::readFileText(logPath);
}

std::string floatBytes(float value) {
    std::string bytes(4, '\0');
    std::memcpy(&bytes[0], &value, 4);
    return bytes;
}

// Message 4 holding the one event.
std::string inputOf(const std::string& event) {
    std::string input = int32Bytes(4);
    TestSupport::appendString(input, event);
    return input;
}

std::string respawnAtEvent(int32_t machine, const float* position) {
    std::string event(1, '\3');
    event += int32Bytes(machine);
    for (int i = 0; i < 3; ++i)
        event += floatBytes(position[i]);
    return event;
}

// Keeps the probe's connection served for the time.
void serve(NetProbe& probe, double seconds) {
    const auto start = LegalClock::now();
    while (TestSupport::secondsSince(start) < seconds)
        probe.next(nullptr, 5);
}

// A busy frame of 64 bytes: crouch up and filler, or, for the last, filler
// and crouch down.
std::string busyFrame(bool last) {
    const std::string filler(62, char(0xFF));
    return last ? filler + std::string("\x02\x01", 2) : std::string("\x02\x00", 2) + filler;
}

// The player's soldier joins the bystander's: it respawns where he stands,
// as read from his peer state. Both are then in each other's streams.
struct NearPair {
    NetProbe bystander;
    NetProbe player;
    int32_t playerMachine = -1;
    int32_t person = -1;
    float at[3] = {0.0f, 0.0f, 0.0f};

    bool join(uint16_t port) {
        const int32_t bystanderMachine = TestSupport::joinAndSpawn(bystander, port, "HAWK");
        if (bystanderMachine <= 0 || TestSupport::soldierPersonId(bystander, bystanderMachine) < 0)
            return false;
        NetProbe::Event state = TestSupport::nextOfType(bystander, 2);
        if (typeOf(state) != 2 || state.payload.size() < 20)
            return false;
        std::memcpy(at, state.payload.data() + 8, sizeof(at));
        playerMachine = TestSupport::authenticate(player, port, "EAGLE");
        if (playerMachine <= 0)
            return false;
        player.sendPayload(TestSupport::joinInput(playerMachine, "EAGLE", 118, {}));
        player.sendPayload(inputOf(respawnAtEvent(playerMachine, at)));
        person = TestSupport::soldierPersonId(player, playerMachine);
        return person >= 0;
    }
};

// Whether a peer state the bystander receives within the time holds the
// bytes.
bool bystanderSees(NetProbe& bystander, const std::string& bytes, double seconds) {
    const auto start = LegalClock::now();
    while (TestSupport::secondsSince(start) < seconds) {
        const NetProbe::Event event = bystander.next(nullptr, 10);
        if (typeOf(event) == 2 && event.payload.find(bytes) != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace

// A player's controls of a busy frame (64 bytes) at 30 a second: 90 of them
// delivered together, as the network does after a loss, and three seconds of
// them held up while the server's process is stopped. Each is applied and
// relayed, down to the crouch he sent last.
TEST(LegalPlayer, ControlsDeliveredTogetherAreAppliedAndRelayedWhole) {
    const uint16_t port = NetProbe::findFreePort(46135);
    ASSERT_NE(port, 0);
    bool joined = false;
    bool seenTogether = false;
    bool seenAfterStall = false;
    const std::string crouch = busyFrame(true);
    const std::string log = runLegalPlay(port, [&](RunningServer& server, const std::string&) {
        NearPair pair;
        if (!pair.join(port))
            return;
        joined = true;
        const int32_t person = pair.person;
        for (int i = 0; i < 90; ++i)
            pair.player.sendPayload(TestSupport::controlsPayload(person, busyFrame(i == 89), pair.at));
        seenTogether = bystanderSees(pair.bystander, crouch, 5.0);
        // Stand up again, then the stall; the bystander's end keeps
        // answering throughout.
        pair.player.sendPayload(TestSupport::controlsPayload(person, busyFrame(false), pair.at));
        serve(pair.player, 0.5);
        serve(pair.bystander, 0.1);
        kill(server.pid, SIGSTOP);
        const auto start = LegalClock::now();
        for (int i = 0; i < 90; ++i) {
            pair.player.sendPayload(TestSupport::controlsPayload(person, busyFrame(i == 89), pair.at));
            while (TestSupport::secondsSince(start) < (i + 1) / 30.0) {
                pair.player.next(nullptr, 1);
                pair.bystander.next(nullptr, 1);
            }
        }
        kill(server.pid, SIGCONT);
        seenAfterStall = bystanderSees(pair.bystander, crouch, 5.0);
    });
    ASSERT_TRUE(joined) << log.substr(0, 8000);
    EXPECT_TRUE(seenTogether);
    EXPECT_TRUE(seenAfterStall);
    EXPECT_EQ(log.find("WARNING, control requests from peer index"), std::string::npos);
}

// A player in the lobby clicks colours, then the other faction: however
// fast, he ends in the faction he chose last.
TEST(LegalPlayer, APlayerEndsInTheFactionHeChoseLast) {
    const uint16_t port = NetProbe::findFreePort(46235);
    ASSERT_NE(port, 0);
    struct Case {
        const char* name;
        int colours;
        double apart;
    };
    const Case cases[] = {{"five colours 0.3 s apart", 5, 0.3}, {"ten colours 0.1 s apart", 10, 0.1}};
    std::vector<double> settled(2, -1.0);
    const std::string log = runLegalPlay(port, [&](RunningServer& server, const std::string& logPath) {
        NetProbe players[2];
        const char* names[2] = {"HAWK", "OWL"};
        for (size_t c = 0; c < 2; ++c) {
            const int32_t machine = TestSupport::joinAndSpawn(players[c], port, names[c]);
            if (machine <= 0 || TestSupport::soldierPersonId(players[c], machine) < 0)
                continue;
            for (int i = 0; i < cases[c].colours; ++i) {
                players[c].sendPayload(inputOf(TestSupport::playerRecordEvent(machine, 0)));
                serve(players[c], cases[c].apart);
            }
            players[c].sendPayload(inputOf(TestSupport::playerRecordEvent(machine, 1)));
            const auto lastClick = LegalClock::now();
            const std::string wanted = std::to_string(machine) + ": " + names[c] + ", faction=1";
            while (TestSupport::secondsSince(lastClick) < 8.0 && settled[c] < 0.0) {
                const size_t from = TestSupport::readFileText(logPath).size();
                TestSupport::writeConsoleLine(server, "player_list");
                if (TestSupport::waitForFileText(logPath, wanted, from, 1) != std::string::npos)
                    settled[c] = TestSupport::secondsSince(lastClick);
                else
                    serve(players[c], 0.2);
            }
        }
    });
    for (size_t c = 0; c < 2; ++c) {
        EXPECT_GE(settled[c], 0.0) << cases[c].name << "\n" << log.substr(log.size() > 8000 ? log.size() - 8000 : 0);
        EXPECT_LE(settled[c], 6.0) << cases[c].name;
    }
}

// A dead player clicks respawn where no spawn point is near (the game
// refuses it) more often than his respawns allow; his next plain respawn
// still makes his soldier.
TEST(LegalPlayer, RespawnsTheGameRefusedLeaveTheNextOneWorking) {
    const uint16_t port = NetProbe::findFreePort(46335);
    ASSERT_NE(port, 0);
    int32_t first = -1;
    int32_t second = -1;
    const std::string log = runLegalPlay(port, [&](RunningServer&, const std::string&) {
        NetProbe player;
        const int32_t machine = TestSupport::joinAndSpawn(player, port, "HAWK");
        if (machine <= 0 || (first = TestSupport::soldierPersonId(player, machine)) < 0)
            return;
        // Changing sides kills his soldier.
        player.sendPayload(inputOf(TestSupport::playerRecordEvent(machine, 1)));
        serve(player, 0.5);
        const float far[3] = {100000.0f, 0.0f, 100000.0f};
        for (int i = 0; i < 6; ++i) {
            player.sendPayload(inputOf(respawnAtEvent(machine, far)));
            serve(player, 0.1);
        }
        player.sendPayload(TestSupport::repeatedInput(machine, '\1', 1));
        second = TestSupport::soldierPersonId(player, machine);
    });
    ASSERT_GE(first, 0) << log.substr(0, 8000);
    EXPECT_GE(second, 0) << log.substr(log.size() > 8000 ? log.size() - 8000 : 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(log.find("game input event"), std::string::npos);
}
