#include "core/LineLimiter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The time the limiters of these tests read.
double testNow = 0.0;
double testClock() { return testNow; }

// Admits the source's lines one after another; the count written.
int admitted(LineLimiter& limiter, size_t source, int lines, std::vector<std::string>& reports) {
    int written = 0;
    for (int i = 0; i < lines; ++i)
        written += limiter.admit(source, reports) ? 1 : 0;
    return written;
}

}  // namespace

TEST(LineLimiter, EachSourceGetsItsNumberPerSecondAndTheRestIsCountedOnce) {
    testNow = 100.0;
    LineLimiter limiter("peer index", 3, testClock);
    std::vector<std::string> reports;
    EXPECT_EQ(admitted(limiter, 2, 10, reports), 3);
    // Another source has its own second.
    EXPECT_EQ(admitted(limiter, 0, 4, reports), 3);
    limiter.reportEnded(reports);
    EXPECT_TRUE(reports.empty()) << "the second is not over yet";

    testNow = 100.999;
    EXPECT_EQ(admitted(limiter, 2, 1, reports), 0);
    testNow = 101.0;
    limiter.reportEnded(reports);
    EXPECT_EQ(reports, (std::vector<std::string>{"WARNING, 1 lines from peer index 0 suppressed",
                                                 "WARNING, 8 lines from peer index 2 suppressed"}));
    reports.clear();
    limiter.reportEnded(reports);
    EXPECT_TRUE(reports.empty()) << "each second is reported once";

    // A new second opens with the next line.
    testNow = 105.5;
    EXPECT_EQ(admitted(limiter, 2, 5, reports), 3);
    testNow = 106.0;
    limiter.reportEnded(reports);
    EXPECT_TRUE(reports.empty()) << "its second runs from 105.5";
}

TEST(LineLimiter, ASecondsReportComesWithTheNextLineOrWhenTheSourceIsForgotten) {
    testNow = 7.0;
    LineLimiter limiter("peer index", 2, testClock);
    std::vector<std::string> reports;
    admitted(limiter, 1, 5, reports);
    testNow = 8.5;
    std::vector<std::string> report;
    EXPECT_TRUE(limiter.admit(1, report));
    EXPECT_EQ(report, std::vector<std::string>{"WARNING, 3 lines from peer index 1 suppressed"});
    report.clear();
    EXPECT_TRUE(limiter.admit(1, report));
    EXPECT_EQ(report, std::vector<std::string>{});

    EXPECT_FALSE(limiter.admit(1, report));
    EXPECT_EQ(limiter.forget(1), "WARNING, 1 lines from peer index 1 suppressed");
    EXPECT_EQ(limiter.forget(1), "");
    EXPECT_EQ(limiter.forget(9), "") << "a source never seen";
    // Forgotten, the source starts a fresh second.
    EXPECT_EQ(admitted(limiter, 1, 2, reports), 2);
    EXPECT_TRUE(reports.empty());
}

// Many sources within their own numbers still share one total: the lines over
// it are counted once a second under the total's name, while a source over its
// own number is still reported as itself.
TEST(LineLimiter, AllSourcesTogetherGetTheTotalAndTheRestIsCountedInOneLine) {
    testNow = 20.0;
    LineLimiter limiter("peer index", 3, "all peers", 7, testClock);
    std::vector<std::string> reports;
    struct Case {
        size_t source;
        int lines;
        int written;
    };
    const Case cases[] = {
        {0, 3, 3},
        {1, 3, 3},
        // One left in the total; the rest of the source's share goes over it.
        {2, 3, 1},
        // Over its own number first: its own count, not the total's.
        {0, 2, 0},
        {3, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(admitted(limiter, c.source, c.lines, reports), c.written) << c.source;
    EXPECT_TRUE(reports.empty());

    testNow = 21.0;
    limiter.reportEnded(reports);
    EXPECT_EQ(reports, (std::vector<std::string>{"WARNING, 2 lines from peer index 0 suppressed",
                                                 "WARNING, 3 lines from all peers suppressed"}));
    reports.clear();
    limiter.reportEnded(reports);
    EXPECT_TRUE(reports.empty()) << "each second is reported once";

    // Without a report between, a source's next line brings both.
    EXPECT_EQ(admitted(limiter, 4, 5, reports), 3);
    EXPECT_EQ(admitted(limiter, 5, 3, reports), 3);
    EXPECT_EQ(admitted(limiter, 6, 3, reports), 1);
    testNow = 22.5;
    EXPECT_EQ(admitted(limiter, 4, 1, reports), 1);
    EXPECT_EQ(reports, (std::vector<std::string>{"WARNING, 2 lines from peer index 4 suppressed",
                                                 "WARNING, 2 lines from all peers suppressed"}));
}
