/*
 * Runs the log functions under a LogCapture and compares the lines it collected as a whole list,
 * so a line too many fails a test as surely as a missing one. The verbose switch, the
 * undoable-halt switch and the halt state outlive a single call, so tests that change them mostly
 * put them back before they end. The scope tests hand scopeClock to a LineLimiter and move time by
 * setting scopeNow, which makes the end of a second exact and needs no sleeping.
 */
#include "core/LineLimiter.h"
#include "core/Log.h"
#include "core/TextException.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// The time the limiters of the scope tests read.
double scopeNow = 0.0;
double scopeClock() { return scopeNow; }

}  // namespace

TEST(Log, WritesLinesUnchangedAndVerboseOnlyWhenOn) {
    TestSupport::LogCapture capture;
    setVerbose(false);
    log("WARNING, plain line");
    logVerbose("hidden");
    setVerbose(true);
    logVerbose("shown");
    setVerbose(false);
    EXPECT_EQ((std::vector<std::string>{"WARNING, plain line", "shown"}), capture.lines());
}

TEST(Log, FatalErrorHaltsLogsAndThrows) {
    // The flag is never cleared: an earlier test may have halted already.
    TestSupport::LogCapture capture;
    try {
        fatalError();
        FAIL() << "fatalError returned";
    } catch (const TextException& e) {
        // rfind with start position 0 can match only at the very beginning, so this is a prefix
        // test; the text after the prefix is left open.
        EXPECT_EQ(0u, std::string(e.what()).rfind("Unrecoverable error occurred, see ", 0));
    }
    ASSERT_FALSE(capture.lines().empty());
    EXPECT_EQ("!!!EXECUTION HALTED!!!", capture.lines().back());
    EXPECT_TRUE(isHalted());
}

TEST(Log, AnUndoableHaltThrowsWithItsReasonButWritesNoHaltLine) {
    TestSupport::LogCapture capture;
    setHaltsUndoable(true);
    log("ERROR, the reason");
    // The throw stays the same as for an ordinary halt; only the halt line is held back, which the
    // comparison of the whole capture below shows.
    EXPECT_THROW(fatalError(), TextException);
    setHaltsUndoable(false);
    EXPECT_EQ((std::vector<std::string>{"ERROR, the reason"}), capture.lines());
    EXPECT_TRUE(isHalted());
    EXPECT_EQ("ERROR, the reason", haltReason());
    clearHalt();
    EXPECT_FALSE(isHalted());

    // Once the load is over a halt writes its line again.
    EXPECT_THROW(fatalError(), TextException);
    EXPECT_EQ("!!!EXECUTION HALTED!!!", capture.lines().back());
    clearHalt();
}

TEST(Log, FormattersGiveTheDisplayTexts) {
    struct Case {
        std::string actual;
        std::string expected;
    };
    // Durations are cut to one decimal, not rounded: 599 s is 9.98 min and gives 9.9. At 3600 s
    // the unit changes to hours, with up to two decimals. Zero padding sets a least width, so 1234
    // keeps its four digits.
    const Case cases[] = {
        {formatDuration(3), "0 min"},        {formatDuration(30), "0.5 min"},
        {formatDuration(330), "5.5 min"},    {formatDuration(599), "9.9 min"},
        {formatDuration(3599), "59.9 min"},  {formatDuration(3600), "1 h"},
        {formatDuration(4500), "1.25 h"},    {formatDuration(5400), "1.5 h"},
        {formatDuration(45000), "12.5 h"},   {formatDistance(523.4f), "0.523 km"},
        {formatDistance(5234.5f), "5.234 km"}, {formatDistance(1000), "1 km"},
        {zeroPadded(5, 2), "05"},            {zeroPadded(0, 2), "00"},
        {zeroPadded(1234, 2), "1234"},       {zeroPadded(7, 2), "07"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.actual);
    EXPECT_EQ(0, countLines(""));
    // Line feeds are counted, not lines of text, so a last line without one adds nothing.
    EXPECT_EQ(0, countLines("no line feed"));
    EXPECT_EQ(2, countLines("a\nb\n"));
}

TEST(Log, AScopeLimitsTheLinesOfItsSourceOnly) {
    TestSupport::LogCapture capture;
    scopeNow = 50.0;
    LineLimiter limiter("peer index", 2, scopeClock);
    log("before");
    {
        LimitedLogScope scope(limiter, 4);
        for (int i = 0; i < 5; ++i)
            log("CHECK: line " + std::to_string(i));
        {
            // Source 5 has its own count, so its line passes although source 4 is used up. When
            // this scope ends, lines are charged to source 4 again.
            LimitedLogScope inner(limiter, 5);
            log("other source");
        }
        log("CHECK: still source 4");
        scopeNow = 51.0;
        log("CHECK: next second");
    }
    // Three lines are one more than the limit, so all of them arriving shows that the ended scope
    // no longer limits anything.
    for (int i = 0; i < 3; ++i)
        log("after");
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"before", "CHECK: line 0", "CHECK: line 1", "other source",
                                        "WARNING, 4 lines from peer index 4 suppressed", "CHECK: next second",
                                        "after", "after", "after"}));
}

TEST(Log, TheHaltLinePassesAScopeAndNamesTheDroppedLineBeforeIt) {
    TestSupport::LogCapture capture;
    scopeNow = 10.0;
    LineLimiter limiter("peer index", 1, scopeClock);
    {
        LimitedLogScope scope(limiter, 0);
        log("first");
        // The limit of 1 is spent on the line before, so this one is dropped from the log, yet it
        // must still be remembered as the reason of the halt.
        log("ERROR, the reason");
        EXPECT_THROW(fatalError(), std::exception);
    }
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"first", "!!!EXECUTION HALTED!!!"}));
    EXPECT_EQ(haltReason(), "ERROR, the reason");
    clearHalt();
}

// A fuzz run's capture stays within its bound however long the run; a test
// that would judge a log it only partly kept fails instead.
TEST(Log, ACaptureKeepsABoundedLogAndRefusesToBeReadWhenItDroppedLines) {
    TestSupport::LogCapture capture;
    const std::string line(64 * 1024, 'x');
    // Each kept line is charged its text plus one std::string object, so the quotient is the
    // number of lines that fit; the 10 beyond it must be dropped.
    const size_t fitting = TestSupport::LogCapture::MAX_KEPT_BYTES / (line.size() + sizeof(std::string));
    for (size_t i = 0; i < fitting + 10; ++i)
        log(line);
    EXPECT_EQ(capture.dropped(), 10u);
    testing::TestPartResultArray failures;
    size_t kept = 0;
    {
        // Reading a capture that dropped lines raises a test failure. The reporter collects those
        // failures while this block runs, so they don't fail this test; one from lines() and one
        // from contains() make the 2 expected below.
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        kept = capture.lines().size();
        capture.contains(line);
    }
    EXPECT_EQ(kept, fitting);
    EXPECT_EQ(failures.size(), 2);

    // Clearing resets the dropped count along with the lines, so the capture can be read again
    // without a failure.
    capture.clear();
    log("after");
    EXPECT_EQ(capture.dropped(), 0u);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"after"});
}
