/*
 * Starts real child processes through runProgram and judges them from outside, by the files they
 * write and by their state in /proc. Children run on their own after the call returns, so the
 * tests poll for a result instead of expecting it at once. The URL test at the end only compares
 * strings.
 */
#include "core/Process.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using TestSupport::TempFolder;

namespace {

// Waits (at most ten seconds) until the file exists; children run apart.
bool waitForFile(const std::string& path) {
    for (int i = 0; i < 1000; ++i) {
        if (access(path.c_str(), F_OK) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Children of this process that have ended but were not collected.
int zombieChildren() {
    int count = 0;
    DIR* proc = opendir("/proc");
    if (!proc)
        return 0;
    while (dirent* entry = readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        // Entries that aren't processes, and processes that ended after being listed, give no line
        // here.
        if (!std::getline(stat, line))
            continue;
        // pid (name) state ppid ...; the name may hold blanks.
        size_t close = line.rfind(')');
        // The entry "." leads to /proc/stat, whose first line has no parenthesis, so it is skipped
        // here.
        if (close == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        // State Z marks a process that has ended but is still waiting for its parent to collect
        // it.
        if (sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == getpid() && state == 'Z')
            ++count;
    }
    closedir(proc);
    return count;
}

bool noZombiesRemain() {
    // A child that ends normally is also a zombie for a moment, so one look could catch it in
    // passing; only one that stays for the whole wait counts.
    for (int i = 0; i < 1000; ++i) {
        if (zombieChildren() == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

TEST(Process, ChildGetsItsArgumentsWithoutAShell) {
    TempFolder folder;
    // Writes the argument count and the arguments, then moves the result
    // into place so that it appears whole.
    folder.write("report.sh", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$(dirname \"$0\")/out.tmp\"\n"
                              "mv \"$(dirname \"$0\")/out.tmp\" \"$(dirname \"$0\")/out\"\n");
    // The script is started as a program of its own, which needs the execute permission.
    ASSERT_EQ(0, chmod(folder.file("report.sh").c_str(), 0700));
    struct Case {
        std::vector<std::string> arguments;
        std::string expected;
    };
    const Case cases[] = {
        {{}, "0|"},
        {{"a b", "c;d", "$(touch injected)", "*"}, "4|a b|c;d|$(touch injected)|*|"},
    };
    // The expected text begins with the argument count, so an argument split at its blank would
    // show as 5 instead of 4.
    for (const Case& c : cases) {
        EXPECT_TRUE(runProgram(folder.path() + "/", "report.sh", c.arguments, true));
        ASSERT_TRUE(waitForFile(folder.file("out")));
        EXPECT_EQ(c.expected, TestSupport::readFileText(folder.file("out")));
        // The next round waits for the same name and would otherwise read this round's result.
        std::remove(folder.file("out").c_str());
    }
    EXPECT_NE(0, access(folder.file("injected").c_str(), F_OK));
    EXPECT_TRUE(noZombiesRemain());
}

TEST(Process, MissingProgramStillReturnsAndLeavesNoZombie) {
    TempFolder folder;
    // True is expected even for a program that doesn't exist, so the result doesn't tell whether
    // the program ran.
    EXPECT_TRUE(runProgram(folder.path() + "/", "no_such_program", {"x"}, true));
    EXPECT_TRUE(runProgram("/bin/", "true", {}, true));
    EXPECT_TRUE(noZombiesRemain());
}

TEST(Process, UrlsGetASchemeUnlessTheyHaveOne) {
    struct Case {
        const char* address;
        const char* expected;
    };
    // A scheme is recognised in capitals too and isn't limited to http; such addresses stay
    // unchanged. An empty address becomes the bare prefix.
    const Case cases[] = {
        {"example.org/page", "http://example.org/page"},
        {"HTTPS://example.org", "HTTPS://example.org"},
        {"http://a", "http://a"},
        {"ftp://a", "ftp://a"},
        {"", "http://"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, urlWithScheme(c.address)) << c.address;
}
