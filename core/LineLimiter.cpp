#include "core/LineLimiter.h"

#include <chrono>
#include <utility>

namespace {

const double WINDOW_SECONDS = 1.0;

}  // namespace

LineLimiter::LineLimiter(std::string sourceName, uint32_t linesPerSecond, Clock clock)
    : sourceName(std::move(sourceName)), linesPerSecond(linesPerSecond), clock(clock) {}

LineLimiter::LineLimiter(std::string sourceName, uint32_t linesPerSecond, std::string totalName,
                         uint32_t totalPerSecond, Clock clock)
    : sourceName(std::move(sourceName)),
      linesPerSecond(linesPerSecond),
      totalName(std::move(totalName)),
      totalPerSecond(totalPerSecond),
      clock(clock) {}

uint32_t LineLimiter::Window::roll(double now) {
    if (open && now - start < WINDOW_SECONDS)
        return 0;
    const uint32_t last = dropped;
    *this = Window{now, 0, 0, true};
    return last;
}

bool LineLimiter::admit(size_t source, std::vector<std::string>& reports) {
    const double now = clock();
    if (source >= windows.size())
        windows.resize(source + 1);
    Window& window = windows[source];
    if (const uint32_t dropped = window.roll(now))
        reports.push_back(reportOf(source, dropped));
    if (window.written >= linesPerSecond) {
        ++window.dropped;
        return false;
    }
    if (totalPerSecond > 0) {
        if (const uint32_t dropped = total.roll(now))
            reports.push_back(totalReportOf(dropped));
        if (total.written >= totalPerSecond) {
            ++total.dropped;
            return false;
        }
        ++total.written;
    }
    ++window.written;
    return true;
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
    if (total.dropped > 0 && now - total.start >= WINDOW_SECONDS) {
        reports.push_back(totalReportOf(total.dropped));
        total.dropped = 0;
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

std::string LineLimiter::totalReportOf(uint32_t dropped) const {
    return "WARNING, " + std::to_string(dropped) + " lines from " + totalName + " suppressed";
}
