#pragma once

#include "app/headless/Updater.h"

// The server's main loop: a fixed sleep, then one frame step with the time
// that passed.
class HeadlessUpdater : public Updater {
public:
    static const unsigned int SLEEP_MICROSECONDS = 8000;

    void run() override;
};

// Seconds between two timer readings in milliseconds; 0 when time did not
// advance.
float elapsedSeconds(unsigned long previousMs, unsigned long currentMs);
