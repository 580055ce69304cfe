#include "network/Server.h"
#include "tests/support/Bytes.h"
#include "tests/support/NetProbe.h"
#include "tests/support/PipePeer.h"
#include "tests/support/ProgramPeers.h"
#include "tests/support/ServerRun.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

// What a metagame link costs the server when players or the metagame itself
// misbehave: a player's "/" lines to a script that reads slowly, a pipes
// metagame that never reads, and a metagame that saves over files it did not
// write.

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using TestSupport::chatInput;
using TestSupport::int32Bytes;
using TestSupport::joinInput;
using TestSupport::linkContent;
using TestSupport::nextOfType;
using TestSupport::repeatedInput;
using TestSupport::residentBytes;
using TestSupport::RunningServer;
using TestSupport::RunResult;
using TestSupport::runServer;
using TestSupport::secondsSince;
using TestSupport::StatusWatch;
using TestSupport::typeOf;

// Only catches a server that hangs: a loaded machine starts it slowly.
const int HOSTILE_TIME_LIMIT_SECONDS = 240;

}  // namespace

// A player sends 200 "/" lines as long as a message may carry while the
// metagame script reads one document a second: what waits for the script
// stays small.
TEST(HostileMetagameProgram, SlashLinesToASlowScriptKeepTheServersMemory) {
    signal(SIGPIPE, SIG_IGN);
    TestSupport::TempFolder folder;
    linkContent(folder);
    folder.write("slow/scripts/slow.as", R"(void main(dictionary@ parameters) {
    while (true) {
        dictionary event;
        commsRead(event);
        string tag;
        string message;
        if (event.get("TagName", tag) && tag == "chat_event" && event.get("message", message))
            print("chat line of " + message.length());
        sleep(1.0);
    }
}
)");
    const uint16_t port = TestSupport::NetProbe::findFreePort(45235);
    ASSERT_NE(port, 0);
    const std::string logPath = folder.file("zkt_server.log");
    const TestSupport::SmallQuarantine quarantine;
    RunningServer server;
    bool joined = false;
    size_t startBytes = 0;
    size_t mostBytes = 0;
    const int lines = 200;
    auto flood = [&] {
        if (TestSupport::waitForFileText(logPath, "\nserver ready\n", std::string::npos, HOSTILE_TIME_LIMIT_SECONDS) ==
                std::string::npos ||
            TestSupport::waitForFileText(logPath, "\nstarting metagame\n", std::string::npos, 30) == std::string::npos)
            return;
        TestSupport::NetProbe player;
        const int32_t machine = TestSupport::joinAndSpawn(player, port, "EAGLE");
        if (machine <= 0)
            return;
        joined = true;
        startBytes = residentBytes(server.pid);
        mostBytes = startBytes;
        // As long as a message may be, less its message and event fields.
        const std::string line = "/" + std::string(Network::Server::GAME_INPUT_PAYLOAD_LIMIT - 64, 'x');
        // Twenty lines a second, then a few seconds more to see where the
        // memory settles.
        const auto start = Clock::now();
        auto next = start;
        for (int sent = 0; sent < lines || Clock::now() - start < std::chrono::seconds(15);) {
            if (sent < lines && Clock::now() >= next) {
                player.sendPayload(chatInput(machine, {line}));
                ++sent;
                next += std::chrono::milliseconds(50);
            }
            mostBytes = std::max(mostBytes, residentBytes(server.pid));
            player.next(nullptr, 10);
        }
        // The script reads a document a second: some of the lines by now.
        TestSupport::waitForFileText(logPath, "SCRIPT:chat line of ", std::string::npos, 30);
    };
    RunResult run = runServer(folder.path(),
                              {"skip_nat_server_usage",
                               "init_command=start_server " + std::to_string(port) +
                                   " probe 0 0;metagame_selfstart slow.as slow"},
                              HOSTILE_TIME_LIMIT_SECONDS, true,
                              [&] {
                                  flood();
                                  TestSupport::writeConsoleLine(server, "exit");
                              },
                              true, &server);
    const std::string log = TestSupport::readFileText(logPath);
    ASSERT_TRUE(joined) << log.substr(0, 8000);
    std::cout << "[figures] longest \"/\" lines to a script reading 1/s: " << lines << " lines, RSS "
              << startBytes / (1024 * 1024) << " -> " << mostBytes / (1024 * 1024) << " MB" << std::endl;
    ASSERT_GT(startBytes, 0u);
    EXPECT_LT(mostBytes, startBytes + 50u * 1024 * 1024) << "from " << startBytes << " to " << mostBytes;
    // What reached the script was cut as relayed chat is.
    const std::vector<std::string> seen = TestSupport::linesStartingWith(log, "SCRIPT:chat line of ");
    EXPECT_FALSE(seen.empty()) << log.substr(log.size() > 8000 ? log.size() - 8000 : 0);
    for (const std::string& line : seen)
        EXPECT_EQ(line, "SCRIPT:chat line of 512");
    ASSERT_TRUE(run.finished) << "exit did not stop the server";
    EXPECT_EQ(run.status, 0);
}

// A pipes metagame opens its pipes and never reads while a player sends it
// "/" lines for 15 s: the console answers, the bystander is served, exit
// ends the server.
TEST(HostileMetagameProgram, APipesMetagameThatNeverReadsHoldsNothingUp) {
    signal(SIGPIPE, SIG_IGN);
    TestSupport::TempFolder folder;
    linkContent(folder);
    const std::string toMetagame = folder.file("to_metagame");
    const std::string fromMetagame = folder.file("from_metagame");
    folder.write("metagame.xml",
                 "<metagame><interface in='" + fromMetagame + "' out='" + toMetagame + "' /></metagame>");
    const uint16_t port = TestSupport::NetProbe::findFreePort(45335);
    ASSERT_NE(port, 0);
    const std::string logPath = folder.file("zkt_server.log");
    TestSupport::PipePeer metagame(toMetagame, fromMetagame);
    RunningServer server;
    bool joined = false;
    bool bystanderStays = false;
    double longestGap = 0.0;
    int statusAsked = 0;
    int statusAnswered = 0;
    double slowestStatus = 0.0;
    Clock::time_point exitAsked;
    auto flood = [&] {
        if (TestSupport::waitForFileText(logPath, "\nserver ready\n", std::string::npos, HOSTILE_TIME_LIMIT_SECONDS) ==
                std::string::npos ||
            !metagame.connect(30.0f))
            return;
        TestSupport::NetProbe bystander;
        TestSupport::NetProbe chatter;
        const int32_t bystanderMachine = TestSupport::joinAndSpawn(bystander, port, "HAWK");
        const int32_t chatterMachine = TestSupport::joinAndSpawn(chatter, port, "EAGLE");
        if (bystanderMachine <= 0 || chatterMachine <= 0 || typeOf(nextOfType(bystander, 1)) != 1)
            return;
        joined = true;
        // "/" lines go to the metagame alone: nothing of them is relayed to
        // the bystander.
        const std::vector<std::string> lines(20, "/" + std::string(511, 'x'));
        const std::string burst = chatInput(chatterMachine, lines);
        StatusWatch status(server, logPath);
        const auto start = Clock::now();
        auto nextBurst = start;
        auto lastHeard = start;
        while (Clock::now() - start < std::chrono::seconds(15)) {
            if (Clock::now() >= nextBurst) {
                chatter.sendPayload(burst);
                nextBurst += std::chrono::milliseconds(50);
            }
            chatter.next(nullptr, 1);
            if (bystander.next(nullptr, 1).kind == TestSupport::NetProbe::Event::RECEIVED) {
                longestGap = std::max(longestGap, secondsSince(lastHeard));
                lastHeard = Clock::now();
            }
        }
        longestGap = std::max(longestGap, secondsSince(lastHeard));
        status.stop();
        statusAsked = status.asked();
        statusAnswered = status.answered();
        slowestStatus = status.slowest();
        bystanderStays = bystander.isConnected();
    };
    RunResult run = runServer(folder.path(),
                              {"verbose", "pipes", "skip_nat_server_usage", "init_command=start_server " + std::to_string(port) + " probe 0 0"},
                              HOSTILE_TIME_LIMIT_SECONDS, true,
                              [&] {
                                  flood();
                                  exitAsked = Clock::now();
                                  TestSupport::writeConsoleLine(server, "exit");
                              },
                              true, &server);
    const double exitSeconds = secondsSince(exitAsked);
    const std::string log = TestSupport::readFileText(logPath);
    ASSERT_TRUE(joined) << log.substr(0, 8000);
    std::cout << "[figures] pipes metagame that never reads, 400 \"/\" lines a second for 15 s: status answered "
              << statusAnswered << "/" << statusAsked << ", slowest " << slowestStatus
              << " s; bystander's longest gap " << longestGap << " s; exit took " << exitSeconds << " s"
              << std::endl;
    EXPECT_GE(statusAsked, 10);
    EXPECT_EQ(statusAnswered, statusAsked);
    EXPECT_LE(slowestStatus, 1.0);
    EXPECT_LE(longestGap, 2.0);
    EXPECT_TRUE(bystanderStays);
    ASSERT_TRUE(run.finished) << "exit did not stop the server";
    EXPECT_LE(exitSeconds, 5.0);
    EXPECT_EQ(run.status, 0);
    // The pipe filled and messages were dropped; the drops are counted in a
    // line a second (the first drop's own lines count against the player's
    // share of the log).
    EXPECT_NE(log.find("WARNING, the metagame reads its pipe too slowly or not at all: "), std::string::npos)
        << log.substr(log.size() > 8000 ? log.size() - 8000 : 0);
}

// A metagame saves over the working folder's content link and over a file
// it did not write, then saves and reads back data of its own.
TEST(HostileMetagameProgram, SaveDataLeavesWhatItDidNotWrite) {
    TestSupport::TempFolder folder;
    linkContent(folder);
    const std::string makefile = "all:\n\t@echo the operator's own\n";
    folder.write("Makefile", makefile);
    const std::string toMetagame = folder.file("to_metagame");
    const std::string fromMetagame = folder.file("from_metagame");
    folder.write("metagame.xml",
                 "<metagame><interface in='" + fromMetagame + "' out='" + toMetagame + "' /></metagame>");
    TestSupport::PipePeer metagame(toMetagame, fromMetagame);
    std::string query;
    auto talk = [&] {
        if (!metagame.connect(HOSTILE_TIME_LIMIT_SECONDS / 2) || !metagame.waitForFrame("<dummy_event />", 30.0f))
            return;
        for (const char* name : {"media", "Makefile", "campaign.xml"})
            metagame.writeFrame(std::string("<command class=\"save_data\" location=\"app_data\" filename=\"") + name +
                                "\"><campaign turn=\"3\"><base id=\"1\" /></campaign></command>");
        metagame.writeFrame("<command class=\"save_data\" location=\"app_data\" filename=\"campaign.xml\">"
                            "<campaign turn=\"4\"><base id=\"2\" /></campaign></command>");
        metagame.writeFrame("<command class=\"make_query\" id=\"7\"><data class=\"saved_data\" location=\"app_data\" "
                            "filename=\"campaign.xml\" /></command>");
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (query.rfind("<query_result query_id=\"7\"", 0) != 0 && Clock::now() < deadline)
            query = metagame.readFrame(1.0f);
        metagame.writeFrame("quit");
    };
    RunResult run = runServer(folder.path(), {"pipes"}, HOSTILE_TIME_LIMIT_SECONDS, true, talk, true);
    const std::string log = TestSupport::readFileText(folder.file("zkt_server.log"));
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(fs::is_symlink(folder.file("media")));
    EXPECT_EQ(TestSupport::readFileText(folder.file("Makefile")), makefile);
    EXPECT_NE(log.find("WARNING, save_data, refusing file name media\n"), std::string::npos) << log.substr(0, 8000);
    EXPECT_NE(log.find("WARNING, save_data, refusing file name Makefile\n"), std::string::npos);
    EXPECT_EQ(query, "<query_result query_id=\"7\"><campaign turn=\"4\"><base id=\"2\" /></campaign></query_result>");

    // The next start finds its content where it was.
    RunResult next = runServer(folder.path(), {"init_command=status;exit"}, HOSTILE_TIME_LIMIT_SECONDS);
    ASSERT_TRUE(next.finished) << next.output;
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_NE(next.output.find("   * max_soldiers="), std::string::npos) << next.output;
}
