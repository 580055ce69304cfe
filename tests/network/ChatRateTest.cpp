#include "network/ChatRate.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

double chatRateNow = 0.0;
double chatRateClock() { return chatRateNow; }

}  // namespace

// Twelve lines at once (what a player typed through a stall of a few
// seconds), then two a second; a line over the rate holds its sender for a
// second, whatever his allowance gains meanwhile.
TEST(ChatRate, ABurstThenASteadyRateAndASecondHeldAfterADrop) {
    TestSupport::LogCapture capture;
    chatRateNow = 100.0;
    Network::ChatRate rate(chatRateClock);
    struct Case {
        double at;
        int32_t machine;
        int lines;
        int admitted;
    };
    const Case cases[] = {
        {100.0, 1, 12, 12},
        {100.0, 1, 1, 0},
        // Held: the allowance gained a line, but no line passes.
        {100.5, 1, 3, 0},
        // Another player is not touched by the first one's lines.
        {100.5, 2, 12, 12},
        // The second is over and two lines have come back.
        {101.0, 1, 3, 2},
        {101.5, 1, 2, 0},
        {102.0, 1, 2, 2},
        {102.2, 1, 1, 0},
    };
    for (const Case& c : cases) {
        chatRateNow = c.at;
        int admitted = 0;
        for (int i = 0; i < c.lines; ++i)
            admitted += rate.admit(c.machine) ? 1 : 0;
        EXPECT_EQ(admitted, c.admitted) << "at " << c.at << ", machine " << c.machine;
    }
    // One warning per held second.
    size_t warnings = 0;
    for (const std::string& line : capture.lines())
        warnings += line == "WARNING, chat of machine 1 over its rate, its lines are dropped for a second" ? 1 : 0;
    EXPECT_EQ(warnings, 3u);
}

TEST(ChatRate, ANewPlayerStartsWithTheWholeBurstAndIdsOutsideTheGameAreRefused) {
    chatRateNow = 5.0;
    Network::ChatRate rate(chatRateClock);
    const int burst = int(Network::ChatRate::BURST_LINES);
    for (int i = 0; i < burst + 1; ++i)
        rate.admit(3);
    EXPECT_FALSE(rate.admit(3));
    rate.forget(3);
    for (int i = 0; i < burst; ++i)
        EXPECT_TRUE(rate.admit(3)) << i;
    EXPECT_FALSE(rate.admit(3));
    EXPECT_FALSE(rate.admit(-1));
    EXPECT_FALSE(rate.admit(Network::ChatRate::MACHINE_LIMIT));
    EXPECT_TRUE(rate.admit(Network::ChatRate::MACHINE_LIMIT - 1));
}
