#pragma once

#include <cstdint>
#include <memory>

namespace Ogre {
class Timer;
}

// Measures the time one section of a frame takes and keeps the mean, in
// seconds, of the last complete block of samples (0 until the first block).
// The sections run on the main thread and never wait, so their time on the
// monotonic clock is the thread's processor time unless the system preempts
// it; that clock is read without a system call, where a processor-time clock
// costs one per read, twice per section and step.
class ProfilingTimer {
public:
    static constexpr int32_t BLOCK_SIZE = 180;

    ProfilingTimer();
    ~ProfilingTimer();
    ProfilingTimer(const ProfilingTimer&) = delete;
    ProfilingTimer& operator=(const ProfilingTimer&) = delete;

    void start();
    void begin();
    void end();
    void stop();

    bool isStarted() const { return mTimer != nullptr; }
    float getMean() const { return mMean; }

private:
    std::unique_ptr<Ogre::Timer> mTimer;
    float mMean = 0.0f;
    float mSum = 0.0f;
    int32_t mCount = 0;
    // Microseconds of the timer.
    uint64_t mStartTime = 0;
};
