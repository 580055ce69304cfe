/*
 * Thins out log lines by counting them in one-second windows, one for each source and one for the
 * total. admit rolls the source's window and then the total's, and hands back reports of what
 * earlier windows dropped; writing them is left to the caller. Source windows stay in the map
 * until reportEnded or forget removes them, so under a source limit one of these must be called to
 * make room for new sources.
 */
#include "core/LineLimiter.h"

#include <chrono>
#include <utility>

namespace {

const double WINDOW_SECONDS = 1.0;

}  // namespace

LineLimiter::LineLimiter(std::string sourceName, uint32_t linesPerSecond, Clock clock)
    : LineLimiter(std::move(sourceName), linesPerSecond, std::string(), 0, clock) {}

LineLimiter::LineLimiter(std::string sourceName, uint32_t linesPerSecond, std::string totalName,
                         uint32_t totalPerSecond, Clock clock)
    : LineLimiter(Naming{"lines", "lines", std::move(sourceName), nullptr, std::move(totalName)}, linesPerSecond,
                  totalPerSecond, std::numeric_limits<size_t>::max(), clock) {}

LineLimiter::LineLimiter(Naming naming, uint32_t linesPerSecond, uint32_t totalPerSecond, size_t sourceLimit,
                         Clock clock)
    : naming(std::move(naming)),
      linesPerSecond(linesPerSecond),
      totalPerSecond(totalPerSecond),
      sourceLimit(sourceLimit),
      clock(clock) {}

// With a window opened at 10.0, a call at 10.5 changes nothing and gives 0; one at 11.0 opens a
// new window and gives the old one's dropped count. That count is handed out once, so the caller
// must report it.
uint32_t LineLimiter::Window::roll(double now) {
    if (open && now - start < WINDOW_SECONDS)
        return 0;
    const uint32_t last = dropped;
    *this = Window{now, 0, 0, true};
    return last;
}

bool LineLimiter::admit(size_t source, std::vector<std::string>& reports) {
    const double now = clock();
    auto found = windows.find(source);
    if (found == windows.end()) {
        if (windows.size() >= sourceLimit) {
            // Rolled before counting, so the drop lands in the current second and not in one
            // already over.
            rollTotal(now, reports);
            ++total.dropped;
            return false;
        }
        found = windows.emplace(source, Window()).first;
    }
    Window& window = found->second;
    if (const uint32_t dropped = window.roll(now))
        reports.push_back(sourceReportOf(source, dropped));
    // With 3 lines per second, five lines in one window give three counted and two dropped; the
    // first line after it reports the 2. Lines dropped here never reach the total.
    if (window.counted >= linesPerSecond) {
        ++window.dropped;
        return false;
    }
    // Counted even when the total drops it: a busy source is still named
    // while the others keep the total full.
    ++window.counted;
    return admitToTotal(now, reports);
}

bool LineLimiter::admitToTotal(double now, std::vector<std::string>& reports) {
    if (totalPerSecond == 0)
        return true;
    rollTotal(now, reports);
    if (total.counted >= totalPerSecond) {
        ++total.dropped;
        return false;
    }
    ++total.counted;
    return true;
}

void LineLimiter::rollTotal(double now, std::vector<std::string>& reports) {
    if (const uint32_t dropped = total.roll(now))
        reports.push_back(reportOf(dropped, naming.totalName));
}

void LineLimiter::reportEnded(std::vector<std::string>& reports) {
    const double now = clock();
    for (auto at = windows.begin(); at != windows.end();) {
        if (now - at->second.start < WINDOW_SECONDS) {
            ++at;
            continue;
        }
        if (at->second.dropped > 0)
            reports.push_back(sourceReportOf(at->first, at->second.dropped));
        // erase gives the next entry, which keeps the loop valid while it removes.
        at = windows.erase(at);
    }
    if (total.dropped > 0 && now - total.start >= WINDOW_SECONDS) {
        reports.push_back(reportOf(total.dropped, naming.totalName));
        // Only the count is cleared. The window keeps its old start, so the next roll finds it
        // over and gives 0, and nothing is reported twice.
        total.dropped = 0;
    }
}

std::string LineLimiter::forget(size_t source) {
    auto found = windows.find(source);
    if (found == windows.end())
        return std::string();
    // Read before the erase, which ends the window's life. Lines that the total dropped stay
    // counted there.
    const uint32_t dropped = found->second.dropped;
    windows.erase(found);
    return dropped > 0 ? sourceReportOf(source, dropped) : std::string();
}

double LineLimiter::steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string LineLimiter::reportOf(uint32_t dropped, const std::string& from) const {
    return "WARNING, " + std::to_string(dropped) + " " + (dropped == 1 ? naming.line : naming.lines) + " from " +
           from + " suppressed";
}

std::string LineLimiter::sourceReportOf(size_t source, uint32_t dropped) const {
    return reportOf(dropped, naming.sourceText ? naming.sourceText(source)
                                               : naming.sourceName + " " + std::to_string(source));
}
