#include "app/LoadingProgressGate.h"

#include <algorithm>

bool LoadingProgressGate::admit(const std::string& text, float fraction, long elapsedMs) {
    bool completes = mFraction < 1.0f && fraction >= 1.0f;
    if (fraction >= 0.0f)
        mFraction = fraction;
    if (!text.empty())
        mText = text;
    if (elapsedMs + mCarry < INTERVAL_MS && mCarry < LATE_MS && !completes)
        return false;
    // The carry may go negative: an early forced report delays the next one.
    mCarry = std::min(elapsedMs + mCarry - INTERVAL_MS, INTERVAL_MS);
    return true;
}
