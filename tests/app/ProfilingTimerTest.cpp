/*
 * Checks that ProfilingTimer publishes a mean only for a full block of samples, and that it takes
 * samples only between start and stop. Each sample is one begin and end pair around work of at
 * least a millisecond.
 */
#include "app/ProfilingTimer.h"

#include <OgreTimer.h>

#include <gtest/gtest.h>

namespace {

// Burns CPU until the CPU clock has moved on by at least a millisecond, so a
// measured section is never empty.
void spinOneMillisecond() {
    Ogre::Timer clock;
    unsigned long start = clock.getMillisecondsCPU();
    volatile unsigned long sink = 0;
    while (clock.getMillisecondsCPU() < start + 1)
        sink = sink + 1;
}

}  // namespace

TEST(ProfilingTimer, MeanIsZeroUntilTheFirstBlockOf180SamplesIsComplete) {
    ProfilingTimer timer;
    EXPECT_FALSE(timer.isStarted());
    EXPECT_EQ(0.0f, timer.getMean());
    timer.start();
    EXPECT_TRUE(timer.isStarted());
    // Stops one sample short of a block, so the mean must still be zero; the single pair after the
    // loop completes it.
    for (int32_t i = 0; i < ProfilingTimer::BLOCK_SIZE - 1; ++i) {
        timer.begin();
        spinOneMillisecond();
        timer.end();
    }
    EXPECT_EQ(0.0f, timer.getMean());
    timer.begin();
    spinOneMillisecond();
    timer.end();
    EXPECT_GE(timer.getMean(), 0.001f);
    timer.stop();
    EXPECT_FALSE(timer.isStarted());
}

TEST(ProfilingTimer, SectionsOutsideAStartedTimerAreIgnored) {
    ProfilingTimer timer;
    for (int32_t i = 0; i < ProfilingTimer::BLOCK_SIZE; ++i) {
        timer.begin();
        timer.end();
    }
    EXPECT_EQ(0.0f, timer.getMean());
}
