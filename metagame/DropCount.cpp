/*
 * Adds up drops and hands out the whole total whenever a report is due.
 */
#include "metagame/DropCount.h"

DropCount::DropCount(Clock clock) : clock(clock) {}

uint32_t DropCount::drop(uint32_t count) {
    pending += count;
    return due();
}

uint32_t DropCount::due() {
    if (pending == 0)
        return 0;
    const double now = clock();
    // Until the first report the time is not compared at all.
    if (reported && now - lastReport < REPORT_SECONDS)
        return 0;
    reported = true;
    lastReport = now;
    const uint32_t count = pending;
    pending = 0;
    return count;
}
