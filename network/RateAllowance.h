#pragma once

#include <algorithm>

namespace Network {

// What a burst and a steady rate allow one sender by now: it starts with
// the whole burst, and the rate fills it up to the burst again.
class RateAllowance {
public:
    void refill(double now, double burst, double perSecond) {
        if (!started) {
            started = true;
            left = burst;
            at = now;
        }
        left = std::min(burst, left + std::max(0.0, now - at) * perSecond);
        at = now;
    }
    // Takes one, if one is left.
    bool take() {
        if (left < 1.0)
            return false;
        left -= 1.0;
        return true;
    }

private:
    bool started = false;
    double left = 0.0;
    double at = 0.0;
};

}  // namespace Network
