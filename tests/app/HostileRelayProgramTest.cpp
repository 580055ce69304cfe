/*
 * Starts the server program three times and loads it over the network: with huge control messages,
 * with a burst of chat, and with a name full of control bytes. In each test a callback runs beside
 * the server: it waits for "server ready" in the log, joins its probes, plays, stores what it
 * measured in the test's local variables and writes "exit" to the console. The checks come after
 * runServer returns, from those variables, the log and the exit status. A callback that gives up
 * early still writes "exit" and leaves its flag false, so the test fails on that flag first.
 */
#include "network/Server.h"
#include "tests/support/NetProbe.h"
#include "tests/support/ProgramPeers.h"
#include "tests/support/ServerRun.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// What hostile players' controls, chat and names make a running server do:
// the real program on the loopback, with a joined bystander beside them.

namespace {

using RelayClock = std::chrono::steady_clock;
using RelayEvent = TestSupport::NetProbe::Event;
using TestSupport::chatInput;
using TestSupport::controlsPayload;
using TestSupport::joinAndSpawn;
using TestSupport::int32Bytes;
using TestSupport::joinInput;
using TestSupport::nextOfType;
using TestSupport::repeatedInput;
using TestSupport::residentBytes;
using TestSupport::RunningServer;
using TestSupport::RunResult;
using TestSupport::secondsSince;
using TestSupport::soldierPersonId;
using TestSupport::StatusWatch;
using TestSupport::typeOf;

// Only catches a server that hangs: a loaded machine starts it slowly.
const int RELAY_TIME_LIMIT_SECONDS = 90;
// The hostile request string: filler just under the most a message may
// inflate to.
const size_t FILLER_BYTES = Network::SERVER_PAYLOAD_LIMIT - 64;

// The whole command is one argument, spaces included: port 45435 gives "init_command=start_server
// 45435 probe 0 0".
std::string startServerWord(uint16_t port) {
    return "init_command=start_server " + std::to_string(port) + " probe 0 0";
}

// The longest silence between a player's peer states (message 2, every
// server frame) and the bytes they held.
struct PeerStateWatch {
    // Takes whatever the probe returned. Other message types leave the clock alone, so a chat line
    // cannot hide a gap between peer states.
    void take(const RelayEvent& event) {
        if (typeOf(event) != 2)
            return;
        const auto now = RelayClock::now();
        // A gap needs two states, so the first one only starts the clock. States at 0.0, 0.1 and
        // 0.4 s leave a longest gap of 0.3.
        if (seen)
            longestGap = std::max(longestGap, std::chrono::duration<double>(now - last).count());
        seen = true;
        last = now;
        bytes += event.payload.size();
    }
    bool seen = false;
    RelayClock::time_point last;
    double longestGap = 0.0;
    size_t bytes = 0;
};

// A line feed is allowed because it ends lines; tabs, carriage returns and escapes count. The cast
// matters where char is signed: 0xC3 would be -61, below 0x20, and ordinary UTF-8 text would be
// reported.
bool holdsControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const unsigned char byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\n') || byte == 0x7F;
    });
}

}  // namespace

// A joined player sends, 45 times a second for 10 seconds, controls whose
// request string is a mebibyte of filler (a kilobyte on the wire).
TEST(HostileRelay, ControlsOfAMebibyteOfFillerStallNeitherTheServerNorItsOtherPlayers) {
    // Writing to a pipe whose reader is gone then fails with an error instead of ending the test
    // process.
    signal(SIGPIPE, SIG_IGN);
    TestSupport::TempFolder folder;
    TestSupport::linkContent(folder);
    const uint16_t port = TestSupport::NetProbe::findFreePort(45435);
    ASSERT_NE(port, 0);
    const std::string logPath = folder.file("zkt_server.log");
    const TestSupport::SmallQuarantine quarantine;
    RunningServer server;
    bool joined = false;
    bool bystanderStays = false;
    size_t startBytes = 0;
    size_t mostBytes = 0;
    int sent = 0;
    int statusAsks = 0;
    int statusAnswers = 0;
    double slowestStatus = 0.0;
    PeerStateWatch bystanderStates;
    RelayClock::time_point exitAsked;
    // The probes are local to this lambda, so they are gone before "exit" is written and the exit
    // time is measured without them.
    auto play = [&] {
        if (TestSupport::waitForFileText(logPath, "\nserver ready\n", std::string::npos, RELAY_TIME_LIMIT_SECONDS) ==
            std::string::npos)
            return;
        TestSupport::NetProbe bystander;
        TestSupport::NetProbe attacker;
        const int32_t bystanderMachine = joinAndSpawn(bystander, port, "HAWK");
        const int32_t attackerMachine = joinAndSpawn(attacker, port, "EAGLE");
        if (bystanderMachine <= 0 || attackerMachine <= 0 || typeOf(nextOfType(bystander, 1)) != 1)
            return;
        const int32_t person = soldierPersonId(attacker, attackerMachine);
        if (person < 0)
            return;
        joined = true;
        // Measured once the players are in and before the first hostile message, so the growth
        // checked below leaves out the cost of starting and joining.
        startBytes = residentBytes(server.pid);
        const std::string filler(FILLER_BYTES, char(0xFF));
        // Packed once, before the clock starts: packing a mebibyte for each send would eat into
        // the 22 ms between sends.
        const std::string envelope = TestSupport::NetProbe::envelope(controlsPayload(person, filler));
        {
            StatusWatch status(server, logPath);
            const auto start = RelayClock::now();
            auto nextSend = start;
            auto nextMeasure = start;
            while (RelayClock::now() - start < std::chrono::seconds(10)) {
                if (RelayClock::now() >= nextSend) {
                    attacker.sendEnvelope(envelope);
                    ++sent;
                    // Steps from the time the send was due, not from now, so a late pass is made
                    // up for by the next ones. 10 s in steps of 22222 µs come to about 450 sends.
                    nextSend += std::chrono::microseconds(22222);
                }
                if (RelayClock::now() >= nextMeasure) {
                    // Sampled during the flood, since a peak could be over by the time it ends.
                    mostBytes = std::max(mostBytes, residentBytes(server.pid));
                    nextMeasure += std::chrono::milliseconds(100);
                }
                attacker.next(nullptr, 1);
                // The watch stamps a state when it is taken, not when it arrived, so the bystander
                // has to be polled on each pass: events left to pile up would look like one long
                // silence.
                bystanderStates.take(bystander.next(nullptr, 1));
            }
            // Stopped before the counts are read, because the test wants as many answers as
            // questions.
            status.stop();
            statusAsks = status.asked();
            statusAnswers = status.answered();
            slowestStatus = status.slowest();
        }
        bystanderStays = bystander.isConnected();
    };
    auto run = [&] {
        play();
        // Set even when play returned early, so exitSeconds below is measured from a real point in
        // time.
        exitAsked = RelayClock::now();
        TestSupport::writeConsoleLine(server, "exit");
    };
    RunResult result = TestSupport::runServer(folder.path(), {"verbose", "skip_nat_server_usage", startServerWord(port)},
                                              RELAY_TIME_LIMIT_SECONDS, true, run, true, &server);
    const double exitSeconds = secondsSince(exitAsked);
    const std::string log = TestSupport::readFileText(logPath);
    ASSERT_TRUE(joined) << log.substr(0, 8000);
    std::printf("controls flood: %d messages; status slowest %.2f s (%d/%d answered); bystander's longest gap "
                "%.2f s, %zu bytes of peer state; RSS %zu -> %zu MB; exit took %.2f s\n",
                sent, slowestStatus, statusAnswers, statusAsks, bystanderStates.longestGap, bystanderStates.bytes,
                startBytes >> 20, mostBytes >> 20, exitSeconds);
    // Shows that the load was really applied; a sender that fell far behind 450 would make the
    // limits below easy to meet.
    EXPECT_GE(sent, 400);
    // Without a least number of questions, 0 answers to 0 questions would pass the next check.
    EXPECT_GE(statusAsks, 5);
    EXPECT_EQ(statusAnswers, statusAsks);
    EXPECT_LE(slowestStatus, 1.0);
    EXPECT_TRUE(bystanderStays);
    // The longest gap stays 0.0 when no state arrives, so the gap limit means something only
    // together with this.
    EXPECT_TRUE(bystanderStates.seen);
    EXPECT_LE(bystanderStates.longestGap, 2.0);
    // Ten seconds of the soldiers around him, none of the filler: before,
    // every message's mebibyte went to him.
    EXPECT_LT(bystanderStates.bytes, 4u * 1024 * 1024);
    ASSERT_GT(startBytes, 0u);
    // About 450 messages inflate to a mebibyte each, so a server that kept even one in eight of
    // them would pass this limit.
    EXPECT_LT(mostBytes, startBytes + 50u * 1024 * 1024) << "from " << startBytes << " to " << mostBytes;
    ASSERT_TRUE(result.finished) << "exit did not stop the server";
    EXPECT_EQ(result.status, 0);
    EXPECT_LE(exitSeconds, 5.0);
}

// A joined player sends 6.8 MB of 512-byte chat lines in under a second,
// with two bystanders.
TEST(HostileRelay, AChatFloodDropsNoBystander) {
    signal(SIGPIPE, SIG_IGN);
    TestSupport::TempFolder folder;
    TestSupport::linkContent(folder);
    const uint16_t port = TestSupport::NetProbe::findFreePort(45535);
    ASSERT_NE(port, 0);
    const std::string logPath = folder.file("zkt_server.log");
    RunningServer server;
    bool joined = false;
    double floodSeconds = 0.0;
    size_t floodBytes = 0;
    bool bystandersStay = false;
    bool senderStays = false;
    int updatesAfter[2] = {0, 0};
    size_t linesSeen = 0;
    const std::string text(512, 'x');
    auto play = [&] {
        if (TestSupport::waitForFileText(logPath, "\nserver ready\n", std::string::npos, RELAY_TIME_LIMIT_SECONDS) ==
            std::string::npos)
            return;
        TestSupport::NetProbe bystanders[2];
        TestSupport::NetProbe attacker;
        const int32_t first = joinAndSpawn(bystanders[0], port, "HAWK");
        const int32_t second = joinAndSpawn(bystanders[1], port, "OWL");
        // Joins last of the three: the warning looked for in the log below names machine 3.
        const int32_t attackerMachine = joinAndSpawn(attacker, port, "EAGLE");
        if (first <= 0 || second <= 0 || attackerMachine <= 0)
            return;
        for (auto& bystander : bystanders)
            if (typeOf(nextOfType(bystander, 1)) != 1)
                return;
        joined = true;
        const int linesPerMessage = 250;
        const std::string message = chatInput(attackerMachine, std::vector<std::string>(size_t(linesPerMessage), text));
        const std::string envelope = TestSupport::NetProbe::envelope(message);
        const auto start = RelayClock::now();
        // One message carries 250 * 512 = 128000 bytes of text, so the loop ends after 54
        // messages: 6912000 bytes in 13500 lines. Nothing is read meanwhile, which keeps the burst
        // as dense as the probe can send it.
        while (floodBytes < 6800u * 1000) {
            attacker.sendEnvelope(envelope);
            floodBytes += size_t(linesPerMessage) * text.size();
        }
        floodSeconds = secondsSince(start);
        // Three seconds after the flood: both keep getting their updates.
        const auto after = RelayClock::now();
        while (RelayClock::now() - after < std::chrono::seconds(3)) {
            attacker.next(nullptr, 1);
            for (int i = 0; i < 2; ++i) {
                const RelayEvent event = bystanders[i].next(nullptr, 1);
                updatesAfter[i] += typeOf(event) == 2 ? 1 : 0;
                // Counts the relayed lines at one bystander only. The search resumes after the
                // whole match: 1024 x's in a row count as two lines, where a step of one byte
                // would count 513.
                if (i == 0 && typeOf(event) == 3)
                    for (size_t at = event.payload.find(text); at != std::string::npos;
                         at = event.payload.find(text, at + text.size()))
                        ++linesSeen;
            }
        }
        bystandersStay = bystanders[0].isConnected() && bystanders[1].isConnected();
        // Only printed: the test accepts a sender who stays as well as one who is dropped.
        senderStays = attacker.isConnected();
    };
    auto run = [&] {
        play();
        TestSupport::writeConsoleLine(server, "exit");
    };
    RunResult result = TestSupport::runServer(folder.path(), {"verbose", "skip_nat_server_usage", startServerWord(port)},
                                              RELAY_TIME_LIMIT_SECONDS, true, run, true, &server);
    const std::string log = TestSupport::readFileText(logPath);
    ASSERT_TRUE(joined) << log.substr(0, 8000);
    std::printf("chat flood: %zu bytes in %.2f s; %zu lines relayed to a bystander; peer states after: %d and %d; "
                "sender %s\n",
                floodBytes, floodSeconds, linesSeen, updatesAfter[0], updatesAfter[1],
                senderStays ? "stays" : "dropped");
    EXPECT_LT(floodSeconds, 1.0);
    EXPECT_TRUE(bystandersStay) << log.substr(log.size() > 8000 ? log.size() - 8000 : 0);
    EXPECT_GT(updatesAfter[0], 10);
    EXPECT_GT(updatesAfter[1], 10);
    // At least one line shows that chat still gets through, and at most 20 of the 13500 that the
    // rest were held back.
    EXPECT_GE(linesSeen, 1u);
    EXPECT_LE(linesSeen, 20u);
    EXPECT_NE(log.find("WARNING, chat of machine 3 over its rate, its lines are dropped for a second"), std::string::npos);
    EXPECT_EQ(log.find("outgoing queue of peer index"), std::string::npos);
    ASSERT_TRUE(result.finished) << "exit did not stop the server";
    EXPECT_EQ(result.status, 0);
}

// A player's name holds terminal escapes, a carriage return and a NUL.
TEST(HostileRelay, NamesReachTheConsoleAndTheLogWithoutControlCharacters) {
    signal(SIGPIPE, SIG_IGN);
    TestSupport::TempFolder folder;
    TestSupport::linkContent(folder);
    const uint16_t port = TestSupport::NetProbe::findFreePort(45635);
    ASSERT_NE(port, 0);
    const std::string logPath = folder.file("zkt_server.log");
    // The length is given because of the NUL inside: without it the string would end there, at 17
    // of its 21 bytes.
    const std::string name("\x1B[2J\x1B]0;owned\x07\rEV\0IL\x7F", 21);
    RunningServer server;
    bool chatted = false;
    auto run = [&] {
        if (TestSupport::waitForFileText(logPath, "\nserver ready\n", std::string::npos, RELAY_TIME_LIMIT_SECONDS) !=
            std::string::npos) {
            TestSupport::NetProbe player;
            const int32_t machine = joinAndSpawn(player, port, name);
            if (machine > 0 && typeOf(nextOfType(player, 1)) == 1) {
                player.sendPayload(chatInput(machine, {"hello"}));
                std::string streams;
                // Waits until the line comes back to the player, so that the chat has been handled
                // before chat_log is asked for.
                chatted = TestSupport::streamsUntil(player, "hello", streams);
            }
            // Each command with the line that shows it answered (the verbose
            // log holds the console's lines).
            const std::pair<const char*, const char*> commands[] = {{"status", "console: * max_soldiers="},
                                                                    {"player_list", "console: Players ("},
                                                                    {"chat_log", "console: Chat log"}};
            // Searching starts at the log's present end, so that earlier lines cannot pass for an
            // answer.
            size_t from = TestSupport::readFileText(logPath).size();
            for (const auto& command : commands) {
                TestSupport::writeConsoleLine(server, command.first);
                from = TestSupport::waitForFileText(logPath, command.second, from, 10);
                // Has to come before the increment: npos is the largest size_t, and one more would
                // wrap to 0 and search the log from its start.
                if (from == std::string::npos)
                    break;
                ++from;
            }
            // The last one's lines are written.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        TestSupport::writeConsoleLine(server, "exit");
    };
    RunResult result = TestSupport::runServer(folder.path(), {"verbose", "skip_nat_server_usage", startServerWord(port)},
                                              RELAY_TIME_LIMIT_SECONDS, true, run, true, &server);
    const std::string log = TestSupport::readFileText(logPath);
    ASSERT_TRUE(chatted) << log.substr(0, 8000);
    ASSERT_TRUE(result.finished);
    // One question mark stands for each control byte, the NUL included, so the shown name keeps
    // all 21 characters and the text after the NUL.
    const std::string shown = "?[2J?]0;owned??EV?IL?";
    EXPECT_NE(result.output.find("* " + shown + ", faction="), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(": " + shown + ", faction="), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(shown + "> hello"), std::string::npos) << result.output;
    // Covers the whole output, not just the three places above, so a raw byte printed anywhere
    // else fails too.
    EXPECT_FALSE(holdsControlCharacter(result.output)) << result.output;
    EXPECT_FALSE(holdsControlCharacter(log));
}
