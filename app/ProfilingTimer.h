#pragma once

#include <cstdint>
#include <memory>

namespace Ogre {
class Timer;
}

// Measures the CPU time of one section of a frame and keeps the mean, in
// seconds, of the last complete block of samples (0 until the first block).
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
    float mStartTime = 0.0f;
};
