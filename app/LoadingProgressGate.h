#pragma once

#include <string>

// Decides which loading-progress reports reach the listener: about ten a
// second, a report that came 50 ms or more late lets the next one through at
// once, and the first report that reaches completion always passes.
class LoadingProgressGate {
public:
    // Records the text (unless empty) and the fraction (unless negative);
    // true when a report is due, elapsedMs after the last one.
    bool admit(const std::string& text, float fraction, long elapsedMs);

    const std::string& text() const { return mText; }
    float fraction() const { return mFraction; }
    long carry() const { return mCarry; }

private:
    static constexpr long INTERVAL_MS = 100;
    static constexpr long LATE_MS = 50;

    std::string mText;
    float mFraction = 0.0f;
    long mCarry = 0;
};
