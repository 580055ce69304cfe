#include "core/LineLimiter.h"

#include <chrono>
#include <utility>

namespace {

const double WINDOW_SECONDS = 1.0;

}  // namespace

LineLimiter::LineLimiter(std::string sourceName, uint32_t linesPerSecond, Clock clock)
    : sourceName(std::move(sourceName)), linesPerSecond(linesPerSecond), clock(clock) {}

bool LineLimiter::admit(size_t source, std::string& report) {
    report.clear();
    const double now = clock();
    if (source >= windows.size())
        windows.resize(source + 1);
    Window& window = windows[source];
    if (!window.open || now - window.start >= WINDOW_SECONDS) {
        if (window.dropped > 0)
            report = reportOf(source, window.dropped);
        window = Window{now, 0, 0, true};
    }
    if (window.written < linesPerSecond) {
        ++window.written;
        return true;
    }
    ++window.dropped;
    return false;
}

void LineLimiter::reportEnded(std::vector<std::string>& reports) {
    const double now = clock();
    for (size_t source = 0; source < windows.size(); ++source) {
        Window& window = windows[source];
        if (window.dropped == 0 || now - window.start < WINDOW_SECONDS)
            continue;
        reports.push_back(reportOf(source, window.dropped));
        window.dropped = 0;
    }
}

std::string LineLimiter::forget(size_t source) {
    if (source >= windows.size())
        return std::string();
    const uint32_t dropped = windows[source].dropped;
    windows[source] = Window();
    return dropped > 0 ? reportOf(source, dropped) : std::string();
}

double LineLimiter::steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string LineLimiter::reportOf(size_t source, uint32_t dropped) const {
    return "WARNING, " + std::to_string(dropped) + " lines from " + sourceName + " " + std::to_string(source) +
           " suppressed";
}
