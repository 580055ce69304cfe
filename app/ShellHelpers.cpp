#include "app/ShellHelpers.h"

#include <unistd.h>

int64_t sleepMicroseconds(float seconds) {
    if (!(seconds > 0.0f))
        return 0;
    return static_cast<int64_t>(seconds * 1000.0f) * 1000;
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
