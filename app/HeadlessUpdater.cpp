#include "app/HeadlessUpdater.h"

#include "app/Application.h"

#include <OgreTimer.h>

#include <unistd.h>

float elapsedSeconds(unsigned long previousMs, unsigned long currentMs) {
    float dt = (static_cast<float>(currentMs) - static_cast<float>(previousMs)) / 1000.0f;
    // Also catches a reading that went backwards, and NaN.
    if (!(dt > 0.0f))
        return 0.0f;
    return dt;
}

void HeadlessUpdater::run() {
    Ogre::Timer timer;
    timer.reset();
    unsigned long previous = timer.getMilliseconds();
    for (;;) {
        usleep(SLEEP_MICROSECONDS);
        unsigned long now = timer.getMilliseconds();
        timer.reset();
        unsigned long afterReset = timer.getMilliseconds();
        bool running = application()->frameStep(elapsedSeconds(previous, now));
        previous = afterReset;
        if (!running)
            break;
    }
}
