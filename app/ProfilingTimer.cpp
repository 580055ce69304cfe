/*
 * Averages timed sections in blocks of 180 samples: start creates the timer, begin and end bracket
 * each section, and stop discards the timer.
 */
#include "app/ProfilingTimer.h"

#include <OgreTimer.h>

// Defined here because destroying the owned timer needs its full type, which the header only
// declares.
ProfilingTimer::ProfilingTimer() = default;
ProfilingTimer::~ProfilingTimer() = default;

void ProfilingTimer::start() {
    mTimer = std::make_unique<Ogre::Timer>();
    mTimer->reset();
    mStartTime = 0;
}

void ProfilingTimer::begin() {
    // A section measured before start() counts nothing rather than crash.
    if (!mTimer)
        return;
    mStartTime = mTimer->getMicroseconds();
}

void ProfilingTimer::end() {
    if (!mTimer)
        return;
    const float elapsed = static_cast<float>(mTimer->getMicroseconds() - mStartTime) / 1e6f;
    mSum += elapsed;
    mCount += 1;
    if (mCount >= BLOCK_SIZE) {
        mMean = mSum / static_cast<float>(mCount);
        mSum = 0.0f;
        mCount = 0;
    }
}

// The last mean stays readable after this.
void ProfilingTimer::stop() { mTimer.reset(); }
