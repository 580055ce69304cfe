#include "app/ShellHelpers.h"

#include "core/RandomGenerator.h"

#include <limits>

#include <unistd.h>

namespace {

// The longest sleep that can be counted in microseconds.
const int64_t MAX_SLEEP_MILLISECONDS = std::numeric_limits<int64_t>::max() / 1000;

}  // namespace

int64_t sleepMicroseconds(float seconds) {
    if (!(seconds > 0.0f))
        return 0;
    float milliseconds = seconds * 1000.0f;
    // Scripts pass any time they like; a longer one than that is the longest.
    if (milliseconds >= static_cast<float>(MAX_SLEEP_MILLISECONDS))
        return MAX_SLEEP_MILLISECONDS * 1000;
    return static_cast<int64_t>(milliseconds) * 1000;
}

void sleepSeconds(float seconds) {
    int64_t microseconds = sleepMicroseconds(seconds);
    // usleep is not required to take a second or more in one call.
    while (microseconds >= 1000000) {
        usleep(999999);
        microseconds -= 999999;
    }
    if (microseconds > 0)
        usleep(static_cast<useconds_t>(microseconds));
}

bool isNotEmpty(const std::string& text) { return !text.empty(); }

Ogre::ColourValue randomizeColour(const Ogre::ColourValue& colour, const Ogre::Vector3& variance) {
    float hue = 0.0f;
    float saturation = 0.0f;
    float brightness = 0.0f;
    colour.getHSB(hue, saturation, brightness);
    // Three draws in this order: the sequence is part of the reproducible run.
    float r1 = auxRandomSigned();
    float r2 = auxRandomSigned();
    float r3 = auxRandomSigned();
    hue += r1 * variance.x * 0.5f;
    saturation += r2 * variance.y * 0.5f;
    brightness += r3 * variance.z * 0.5f;
    Ogre::ColourValue result(1.0f, 1.0f, 1.0f, 1.0f);
    result.setHSB(hue, saturation, brightness);
    return result;
}
