#pragma once

#include "app/headless/Updater.h"

#include <cstdint>
#include <functional>

// The server's main loop: sleep until the next fixed step is due, then one
// frame step with the time that passed since the last one.
class HeadlessUpdater : public Updater {
public:
    // The fixed step's rate. Step deadline k lies k * 1000000 / 60 us after
    // the loop's start, computed afresh each time so that no rounding piles up.
    static constexpr int64_t STEPS_PER_SECOND = 60;
    static constexpr int64_t MICROSECONDS_PER_SECOND = 1000000;

    // Microseconds of a monotonic clock.
    using Clock = std::function<int64_t()>;
    // Sleeps until the clock reads the deadline; may return earlier (a signal).
    using SleepUntil = std::function<void(int64_t deadline)>;

    // The system's monotonic clock and sleep.
    HeadlessUpdater();
    HeadlessUpdater(Clock clock, SleepUntil sleepUntil);

    void run() override;

    static int64_t monotonicMicroseconds();
    static void sleepUntilMonotonic(int64_t deadline);

private:
    // The same stop as the console's exit.
    void stopOnSignal(int signal);

    Clock clock;
    SleepUntil sleepUntil;
};

// Seconds between two clock readings in microseconds; 0 when time did not
// advance.
float elapsedSeconds(int64_t previousUs, int64_t currentUs);
