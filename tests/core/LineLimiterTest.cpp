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
    std::string report;
    for (int i = 0; i < lines; ++i) {
        written += limiter.admit(source, report) ? 1 : 0;
        if (!report.empty())
            reports.push_back(report);
    }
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
    std::string report;
    EXPECT_TRUE(limiter.admit(1, report));
    EXPECT_EQ(report, "WARNING, 3 lines from peer index 1 suppressed");
    EXPECT_TRUE(limiter.admit(1, report));
    EXPECT_EQ(report, "");

    EXPECT_FALSE(limiter.admit(1, report));
    EXPECT_EQ(limiter.forget(1), "WARNING, 1 lines from peer index 1 suppressed");
    EXPECT_EQ(limiter.forget(1), "");
    EXPECT_EQ(limiter.forget(9), "") << "a source never seen";
    // Forgotten, the source starts a fresh second.
    EXPECT_EQ(admitted(limiter, 1, 2, reports), 2);
    EXPECT_TRUE(reports.empty());
}
