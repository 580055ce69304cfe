#pragma once

#include <algorithm>

namespace Network {

// A burst and the steady rate that fills it again.
struct RateLimit {
    double burst;
    double perSecond;
};

// What a burst and a steady rate allow one sender by now: it starts with
// the whole burst, and the rate fills it up to the burst again. Times are
// seconds of a monotonic clock, so that a server stepping slower than real
// time still lets a client send at its own pace.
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
    // Whether that much is left.
    bool has(double amount = 1.0) const { return left >= amount; }
    // Seconds until that much is left at the rate, as of the last refill.
    double secondsUntil(double amount, double perSecond) const {
        return left >= amount ? 0.0 : (amount - left) / perSecond;
    }
    // Takes that much, whether or not it is left: what is left may go below
    // nothing, to be paid off by the rate.
    void spend(double amount) { left -= amount; }
    // Takes that much, if that much is left.
    bool take(double amount = 1.0) {
        if (!has(amount))
            return false;
        left -= amount;
        return true;
    }

private:
    bool started = false;
    double left = 0.0;
    double at = 0.0;
};

}  // namespace Network
