#include "app/ProfilingTimer.h"

#include <OgreTimer.h>

ProfilingTimer::ProfilingTimer() = default;
ProfilingTimer::~ProfilingTimer() = default;

void ProfilingTimer::start() {
    mTimer = std::make_unique<Ogre::Timer>();
    mTimer->reset();
}

void ProfilingTimer::begin() {
    // A section measured before start() counts nothing rather than crash.
    if (!mTimer)
        return;
    // The reset puts the CPU clock at zero: the section starts there, with
    // no second read of the clock (each read is a system call).
    mTimer->reset();
    mStartTime = 0.0f;
}

void ProfilingTimer::end() {
    if (!mTimer)
        return;
    float elapsed = (static_cast<float>(mTimer->getMillisecondsCPU()) - mStartTime) / 1000.0f;
    mSum += elapsed;
    mCount += 1;
    if (mCount >= BLOCK_SIZE) {
        mMean = mSum / static_cast<float>(mCount);
        mSum = 0.0f;
        mCount = 0;
    }
}

void ProfilingTimer::stop() { mTimer.reset(); }
