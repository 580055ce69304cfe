/*
 * Runs the real server program in temporary folders with the mistakes an operator can make, and
 * checks what it prints, logs and saves. Commands go in through init_command or, while the server
 * is running, as console lines; each run is meant to end by a command or by itself within a time
 * limit. The helpers split the output into lines, take the map out of settings.xml and read a
 * position out of a peer state. One test also joins as a network client, because its result shows
 * only in the messages a player receives.
 */
#include "tests/support/NetProbe.h"
#include "tests/support/ProgramPeers.h"
#include "tests/support/ServerRun.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// What an operator meets by mistake: mistyped console numbers and map words,
// players sent across the map, a port another program holds.

namespace {

// Only catches a server that hangs: a loaded machine starts it slowly.
const int OPERATOR_TIME_LIMIT_SECONDS = 60;
// Differs from the lobby, the map the server falls back to, so a fallback written into
// settings.xml would be noticed.
const char* const KEPT_MAP = "media/packages/vanilla/maps/crossing";

using TestSupport::RunResult;
using TestSupport::linkContent;
using TestSupport::runServer;

// The lines of a run's console output, without the console's indent.
std::vector<std::string> consoleLines(const std::string& output) {
    // A closing newline adds no empty line, since the loop stops once start reaches the end: "
    // a\nb\n" gives "a" and "b". A last line without a newline is kept too. Exactly three leading
    // spaces are removed, so deeper indentation stays visible.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(start, end - start);
        lines.push_back(line.rfind("   ", 0) == 0 ? line.substr(3) : line);
        start = end + 1;
    }
    return lines;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    // The whole line must be equal; a refusal with extra text around it does not count.
    for (const std::string& each : lines)
        if (each == line)
            return true;
    return false;
}

std::string settingsMap(const TestSupport::TempFolder& folder) {
    const std::string text = TestSupport::readFileText(folder.file("settings.xml"));
    const std::string open = "<map_resource_location>";
    const size_t begin = text.find(open);
    const size_t end = text.find("</map_resource_location>");
    // With a tag absent or out of order the result is empty, which cannot equal the expected map,
    // and the length below cannot wrap around.
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        return std::string();
    return text.substr(begin + open.size(), end - begin - open.size());
}

// The x and z of the own soldier's position in a peer state (message 2).
bool peerStatePosition(const TestSupport::NetProbe::Event& event, float& x, float& z) {
    // The position is three floats at bytes 8, 12 and 16, so z ends at byte 20, the least size
    // accepted. On false, x and z keep their old values, which lets the caller reuse its
    // variables.
    if (TestSupport::typeOf(event) != 2 || event.payload.size() < 20)
        return false;
    // Copied byte by byte because the payload need not be aligned for a float.
    std::memcpy(&x, event.payload.data() + 8, 4);
    std::memcpy(&z, event.payload.data() + 16, 4);
    return true;
}

}  // namespace

// Every refused word prints one line naming the argument and why; the
// soldier limit, the match and the network stay as they were.
TEST(OperatorFaults, RefusedConsoleNumbersChangeNothingAndSaySo) {
    TestSupport::TempFolder folder;
    linkContent(folder);
    struct Case {
        const char* command;
        const char* refusal;
    };
    // Numbers must be decimal to the last character, so 12x and 0x1 are refused as a whole. 10001
    // and -1 lie just outside the range 0 to 10000. Where a good argument comes first, as in
    // "reset_players 10 far", the refusal must name the later one, here z.
    const Case cases[] = {
        {"max_soldiers abc", "Refusing max soldier count abc, not a number"},
        {"max_soldiers 12x", "Refusing max soldier count 12x, not a number"},
        {"max_soldiers 10001", "Refusing max soldier count 10001, allowed 0 to 10000"},
        {"max_soldiers -1", "Refusing max soldier count -1, allowed 0 to 10000"},
        {"declare_winner abc", "Refusing faction id abc, not a number"},
        {"declare_winner 0x1", "Refusing faction id 0x1, not a number"},
        {"start_server abc demo 0 0", "Refusing server_port abc, not a number"},
        {"start_server 12x demo 0 0", "Refusing server_port 12x, not a number"},
        {"start_server 70000 demo 0 0", "Refusing server_port 70000, allowed 0 to 65535"},
        {"start_server 1234 demo 5 0", "Refusing client_max_start_rank 5, allowed 0 to 1"},
        {"compensation_factor lots", "Refusing AI compensation factor lots, not a number"},
        {"reset_players 10 far", "Refusing z far, not a number"},
        {"reset_players 5000 10", "Refusing x 5000, allowed 0 to 1024"},
        {"start_game 0 0.9 150x", "Refusing max_soldiers 150x, not a number"},
    };
    // A status before and after the refused commands lets the test compare the two states without
    // knowing the default limit.
    std::string commands = "status";
    for (const Case& c : cases)
        commands += std::string(";") + c.command;
    commands += ";status;exit";
    RunResult run = runServer(folder.path(), {"init_command=" + commands}, OPERATOR_TIME_LIMIT_SECONDS);
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.status, 0);

    const std::vector<std::string> lines = consoleLines(run.output);
    for (const Case& c : cases)
        EXPECT_TRUE(hasLine(lines, c.refusal)) << c.command << "\n" << run.output;
    // These are the beginnings of the messages for accepted commands, searched for in the whole
    // output: a command that printed its refusal but acted anyway would be caught here.
    for (const char* changed : {"Setting max soldier count", "Declaring winner", "Starting server", "Starting game",
                                "Setting AI compensation factor", "player sent to"})
        EXPECT_EQ(run.output.find(changed), std::string::npos) << changed;
    std::vector<std::string> limits;
    for (const std::string& line : lines) {
        if (line.rfind("* max_soldiers=", 0) == 0 || line.rfind("* network=", 0) == 0)
            limits.push_back(line);
    }
    // Each status gives a soldier line and then a network line, so entries 0 and 1 are from before
    // the commands and 2 and 3 from after.
    ASSERT_EQ(limits.size(), 4u) << run.output;
    EXPECT_EQ(limits[0], limits[2]);
    EXPECT_EQ(limits[1], "* network=not active");
    EXPECT_EQ(limits[3], "* network=not active");
    EXPECT_TRUE(hasLine(lines, "Exit requested"));
}

// A map word naming no map: the console says so, the default map runs, and
// settings.xml keeps the map an earlier start left there for the next start.
TEST(OperatorFaults, AMistypedMapWordKeepsTheSavedMap) {
    TestSupport::TempFolder folder;
    linkContent(folder);
    // Puts the map into settings.xml. The check that follows makes sure of it, as the rest of the
    // test would otherwise show nothing.
    RunResult first = runServer(folder.path(), {std::string("map=") + KEPT_MAP, "init_command=exit"},
                                OPERATOR_TIME_LIMIT_SECONDS);
    ASSERT_TRUE(first.finished && first.status == 0) << first.output;
    ASSERT_EQ(settingsMap(folder), KEPT_MAP);

    // The second word is the bare name of a map that exists. It is taken as a path and not
    // searched for among the maps, so it is refused like the first.
    for (const char* word : {"media/packages/vanilla/maps/nosuch", "crossing"}) {
        SCOPED_TRACE(word);
        RunResult run = runServer(folder.path(), {std::string("map=") + word, "init_command=status;exit"},
                                  OPERATOR_TIME_LIMIT_SECONDS);
        ASSERT_TRUE(run.finished) << run.output;
        EXPECT_EQ(run.status, 0);
        const std::string missing = std::string("Map ") + word + "/objects.svg doesn't exist, resort to default map";
        const std::vector<std::string> lines = consoleLines(run.output);
        EXPECT_TRUE(hasLine(lines, missing)) << run.output;
        EXPECT_TRUE(hasLine(lines, "* map=media/packages/vanilla/maps/lobby")) << run.output;
        EXPECT_TRUE(hasLine(lines, "Game loaded")) << run.output;
        // The newlines on both sides require the message to be a full line of the log, without a
        // prefix.
        EXPECT_NE(TestSupport::readFileText(folder.file("zkt_server.log")).find("\n" + missing + "\n"),
                  std::string::npos);
        EXPECT_EQ(settingsMap(folder), KEPT_MAP);
    }

    // Started without a map word, the server must take the saved map, so the two mistyped starts
    // have not affected this one.
    RunResult next = runServer(folder.path(), {"init_command=status;exit"}, OPERATOR_TIME_LIMIT_SECONDS);
    ASSERT_TRUE(next.finished) << next.output;
    EXPECT_TRUE(hasLine(consoleLines(next.output), std::string("* map=") + KEPT_MAP)) << next.output;
}

// reset_players to a point far beyond the player's active blocks: the
// player keeps its soldier there and keeps receiving its peer state.
TEST(OperatorFaults, AResetPlayerKeepsItsSoldier) {
    using Clock = std::chrono::steady_clock;
    // With the signal ignored, writing to a pipe whose reader has gone returns an error instead of
    // ending the test process.
    signal(SIGPIPE, SIG_IGN);
    TestSupport::TempFolder folder;
    linkContent(folder);
    const uint16_t port = TestSupport::NetProbe::findFreePort(45735);
    ASSERT_NE(port, 0);
    const std::string logPath = folder.file("zkt_server.log");
    TestSupport::RunningServer server;
    bool spawned = false;
    float targetX = 0.0f;
    float targetZ = 0.0f;
    int statesThere = 0;
    int statesElsewhere = 0;
    bool stillConnected = false;
    // Runs while the server is up and only records what it sees in the variables above. It may
    // return early at several points; the checks after the run tell how far it came.
    auto play = [&] {
        if (TestSupport::waitForFileText(logPath, "\nserver ready\n", std::string::npos,
                                         OPERATOR_TIME_LIMIT_SECONDS) == std::string::npos)
            return;
        // Lives inside this function, so the client is gone before the exit command is written.
        TestSupport::NetProbe client;
        const int32_t machine = TestSupport::authenticate(client, port, "EAGLE");
        if (machine <= 0)
            return;
        const char respawn = 1;
        client.sendPayload(TestSupport::joinInput(machine, "EAGLE", 118, {}));
        client.sendPayload(TestSupport::repeatedInput(machine, respawn, 1));
        float x = 0.0f;
        float z = 0.0f;
        // The first peer state shows that the soldier stands and gives the position from which the
        // target is computed.
        if (!peerStatePosition(TestSupport::nextOfType(client, 2), x, z))
            return;
        spawned = true;
        // About twelve blocks away: no block active around the soldier is
        // active around the point.
        targetX = x < 512.0f ? x + 400.0f : x - 400.0f;
        // Only x moves: a soldier at 300 goes to 700 and one at 600 to 200, which keeps the target
        // inside the 0 to 1024 that the command accepts.
        targetZ = z;
        if (!TestSupport::writeConsoleLine(server, "reset_players " + std::to_string(targetX) + " " +
                                                       std::to_string(targetZ)))
            return;
        // Three seconds of peer states (30 a second) from the moment the
        // soldier stands there.
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        Clock::time_point arrived{};
        while (Clock::now() < deadline) {
            // The three seconds count from the first state at the target, not from the command, so
            // a slow server does not shorten them. If the soldier never arrives, the deadline ends
            // the loop.
            if (statesThere > 0 && Clock::now() - arrived > std::chrono::seconds(3))
                break;
            const TestSupport::NetProbe::Event event = client.next(nullptr, 100);
            if (event.kind == TestSupport::NetProbe::Event::DISCONNECTED)
                break;
            if (!peerStatePosition(event, x, z))
                continue;
            // The soldier may settle a little off the point, so up to three units on either axis
            // count as being there.
            if (std::fabs(x - targetX) < 3.0f && std::fabs(z - targetZ) < 3.0f) {
                if (statesThere++ == 0)
                    arrived = Clock::now();
            } else if (statesThere > 0) {
                // Counted only after the arrival, since states from the old position are expected
                // until the command takes effect.
                ++statesElsewhere;
            }
        }
        stillConnected = client.isConnected();
    };
    // Sends exit whichever way play returned, so that an early return does not leave the server
    // running until its time limit.
    auto playThenExit = [&] {
        play();
        TestSupport::writeConsoleLine(server, "exit");
    };
    // The limit is doubled because play alone may wait 60 seconds for the server to be ready and
    // 20 more for the states.
    RunResult run = runServer(
        folder.path(), {"skip_nat_server_usage", "init_command=start_server " + std::to_string(port) + " probe 0 0"},
        OPERATOR_TIME_LIMIT_SECONDS * 2, true, playThenExit, true, &server);
    const std::string log = TestSupport::readFileText(logPath);
    ASSERT_TRUE(spawned) << log.substr(0, 8000);
    EXPECT_NE(run.output.find("   player sent to "), std::string::npos) << run.output;
    // Three seconds at 30 a second would be about 90 states; asking for 30 leaves room for a
    // loaded machine.
    EXPECT_GE(statesThere, 30) << run.output;
    EXPECT_EQ(statesElsewhere, 0);
    EXPECT_TRUE(stillConnected);
    ASSERT_TRUE(run.finished) << "exit did not stop the server";
    EXPECT_EQ(run.status, 0);
}

// Another program holds the port: the console and the log's ERROR name the
// port and the system's reason, and the battle goes on offline.
TEST(OperatorFaults, APortInUseIsNamedWithItsReason) {
    TestSupport::TempFolder folder;
    linkContent(folder);
    const uint16_t port = TestSupport::NetProbe::findFreePort(45835);
    ASSERT_NE(port, 0);
    // The server's network library works over UDP, so the port has to be held by a datagram
    // socket; a TCP socket on the same number would not collide with it.
    const int squatter = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(squatter, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    ASSERT_EQ(bind(squatter, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);

    RunResult run = runServer(folder.path(),
                              {"skip_nat_server_usage",
                               "init_command=start_server " + std::to_string(port) + " probe 0 0;status;exit"},
                              OPERATOR_TIME_LIMIT_SECONDS);
    // The socket must stay open for the whole run, and is closed before the first check that could
    // leave the test.
    close(squatter);
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.status, 0);
    // The system's text for the error is asked for here instead of written out, because its
    // wording depends on the platform.
    const std::string reason = "port " + std::to_string(port) + ": " + std::strerror(EADDRINUSE);
    const std::vector<std::string> lines = consoleLines(run.output);
    EXPECT_TRUE(hasLine(lines, "Server start failed, " + reason)) << run.output;
    // The status command runs after the failed start, so this line and the exit status of 0 show
    // that the server carried on.
    EXPECT_TRUE(hasLine(lines, "* network=not active")) << run.output;
    const std::string log = TestSupport::readFileText(folder.file("zkt_server.log"));
    EXPECT_NE(log.find("\nERROR, enet_host_create server failed, " + reason + "\n"), std::string::npos) << log;
}
