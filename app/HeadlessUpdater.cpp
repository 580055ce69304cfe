#include "app/HeadlessUpdater.h"

#include "app/Application.h"
#include "app/Console.h"
#include "app/StopSignals.h"
#include "core/Log.h"

#include <ctime>
#include <string>
#include <utility>

float elapsedSeconds(int64_t previousUs, int64_t currentUs) {
    const int64_t elapsed = currentUs - previousUs;
    // Also catches a reading that went backwards.
    if (elapsed <= 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(elapsed) / 1e6);
}

HeadlessUpdater::HeadlessUpdater() : HeadlessUpdater(monotonicMicroseconds, sleepUntilMonotonic) {}

HeadlessUpdater::HeadlessUpdater(Clock clock, SleepUntil sleepUntil)
    : clock(std::move(clock)), sleepUntil(std::move(sleepUntil)) {}

int64_t HeadlessUpdater::monotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void HeadlessUpdater::sleepUntilMonotonic(int64_t deadline) {
    timespec until{};
    until.tv_sec = static_cast<time_t>(deadline / 1000000);
    until.tv_nsec = static_cast<long>(deadline % 1000000) * 1000;
    // A signal ends the sleep early on purpose: a stop request is seen at once.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

void HeadlessUpdater::stopOnSignal(int signal) {
    const std::string line = std::string("Exit requested by ") + stopSignalName(signal);
    log(line);
    if (Console* console = application()->console())
        console->print(line);
    application()->quit();
}

void HeadlessUpdater::run() {
    const int64_t origin = clock();
    int64_t previous = origin;
    bool stopSeen = false;
    for (;;) {
        // The first step deadline after the last reading; when the frame ran
        // past it the sleep returns at once, and the deadlines it overran are
        // skipped (the frame step catches their time up).
        const int64_t due =
            ((previous - origin + 1) * STEPS_PER_SECOND + MICROSECONDS_PER_SECOND - 1) / MICROSECONDS_PER_SECOND;
        sleepUntil(origin + due * MICROSECONDS_PER_SECOND / STEPS_PER_SECOND);
        // Each frame's time runs from the previous reading itself, so no part
        // of it is dropped between frames.
        const int64_t now = clock();
        const float dt = elapsedSeconds(previous, now);
        if (now > previous)
            previous = now;
        if (!stopSeen && requestedStopSignal() != 0) {
            stopSeen = true;
            stopOnSignal(requestedStopSignal());
        }
        if (!application()->frameStep(dt))
            break;
    }
}
