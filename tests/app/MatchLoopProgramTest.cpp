#include "tests/support/ServerRun.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
// GCC 12 takes a state the regex compiler moves for uninitialised
// (-Wmaybe-uninitialized in its std::function member): a fault of the
// compiler's analysis, not of the library or of this test.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <string>
#include <vector>

namespace {

// Only catches a server or a script that hangs: a loaded machine is slow.
const int MATCH_LOOP_LIMIT_SECONDS = 120;
const char* const MATCH_LOOP_MAP = "map=media/packages/vanilla/maps/crossing";

}  // namespace

// The content package's match loop on the demo map, as an operator starts it.
// The operator ends each match, so that the AI need not win within the test:
// the first by declaring a winner, the second by handing every base to one
// side, which then wins by conquest. The loop reports each result with what
// it heard of the battle and starts the next match by command.
TEST(MatchLoopProgram, RunsTwoMatchesAndReportsEachResult) {
    signal(SIGPIPE, SIG_IGN);
    TestSupport::TempFolder folder;
    TestSupport::linkContent(folder);
    // Every base to Redfield: Fernhill loses its last one and the match is
    // won by conquest, whichever bases the division gave it.
    folder.write("all_bases_to_1.xml",
                 "<commands><command class=\"update_base\" base_id=\"0\" owner_id=\"1\" />"
                 "<command class=\"update_base\" base_id=\"1\" owner_id=\"1\" />"
                 "<command class=\"update_base\" base_id=\"2\" owner_id=\"1\" /></commands>");

    const std::string logPath = folder.file("zkt_server.log");
    std::filesystem::remove(logPath);
    size_t firstResult = std::string::npos;
    size_t secondResult = std::string::npos;
    size_t ended = std::string::npos;
    TestSupport::RunningServer server;
    auto waitFor = [&](const std::string& line, size_t from) {
        return TestSupport::waitForFileText(logPath, "\n" + line, from, MATCH_LOOP_LIMIT_SECONDS / 3);
    };
    auto playTwoMatches = [&] {
        size_t started = waitFor("SCRIPT:match 1 started\n", 0);
        if (started == std::string::npos || waitFor("new game created\n", started) == std::string::npos)
            return;
        TestSupport::writeConsoleLine(server, "declare_winner 0");
        firstResult = waitFor("SCRIPT:match 1 result: ", started);
        if (firstResult == std::string::npos)
            return;
        started = waitFor("SCRIPT:match 2 started\n", firstResult);
        if (started == std::string::npos || waitFor("new game created\n", started) == std::string::npos)
            return;
        TestSupport::writeConsoleLine(server, "execute all_bases_to_1.xml");
        // The server stops while the loop waits to start the third.
        secondResult = waitFor("SCRIPT:match 2 result: ", started);
    };
    auto operate = [&] {
        playTwoMatches();
        TestSupport::writeConsoleLine(server, "exit");
        ended = waitFor("SCRIPT:match loop ends\n", 0);
    };
    TestSupport::RunResult run = TestSupport::runServer(
        folder.path(), {MATCH_LOOP_MAP, "init_command=start_script match_loop.as media/packages/vanilla"},
        MATCH_LOOP_LIMIT_SECONDS, true, operate, true, &server);
    const std::string log = TestSupport::readFileText(logPath);
    ASSERT_TRUE(run.finished) << run.output << log;
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("   starting script match_loop.as\n"), std::string::npos) << run.output;
    ASSERT_NE(firstResult, std::string::npos) << log;
    ASSERT_NE(secondResult, std::string::npos) << log;
    EXPECT_NE(ended, std::string::npos) << log;

    const std::vector<std::string> results = TestSupport::linesStartingWith(log, "SCRIPT:match ");
    std::vector<std::string> reports;
    for (const std::string& line : results)
        if (line.find(" result: ") != std::string::npos)
            reports.push_back(line);
    ASSERT_EQ(reports.size(), 2u) << log;
    // Kills come from the battle itself and vary; the side and the base
    // captures are the operator's.
    EXPECT_EQ(reports[0].rfind("SCRIPT:match 1 result: Fernhill (faction 0) won; ", 0), 0u) << reports[0];
    EXPECT_EQ(reports[1].rfind("SCRIPT:match 2 result: Redfield (faction 1) won; ", 0), 0u) << reports[1];
    std::smatch taken;
    ASSERT_TRUE(std::regex_search(reports[1], taken, std::regex("faction 1: [0-9]+ kills?, ([0-9]+) bases? taken")))
        << reports[1];
    EXPECT_GE(std::stoi(taken[1].str()), 1) << reports[1];

    // Each match starts afresh on the loop's command.
    size_t restarts = 0;
    for (size_t at = log.find("\ngame reset\n", firstResult); at != std::string::npos && at < secondResult;
         at = log.find("\ngame reset\n", at + 1))
        ++restarts;
    EXPECT_EQ(restarts, 1u) << log;
    // Neither faults of the battle nor a document of the loop's that is no command.
    for (const char* prefix : {"CHECK", "ERROR", "!!!EXECUTION HALTED", "WARNING, command element not found"})
        EXPECT_EQ(TestSupport::linesStartingWith(log, prefix), std::vector<std::string>()) << prefix;
}
