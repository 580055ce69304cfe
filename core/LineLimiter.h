#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Keeps the log lines that each source (a peer slot, say) causes to a fixed
// number per second. A source's second opens with its first line; the lines
// beyond the number in that second are dropped and counted, and the count is
// reported in one line once the second is over.
class LineLimiter {
public:
    // Seconds of a steady clock.
    using Clock = double (*)();

    // The source's name in the reports: "peer index" reports "... from peer
    // index 3 suppressed".
    LineLimiter(std::string sourceName, uint32_t linesPerSecond, Clock clock = steadySeconds);

    // Whether the source's line is written now. The report of the source's
    // previous second, when that second dropped lines, is left in report
    // (else it is emptied): it comes first.
    bool admit(size_t source, std::string& report);
    // Appends the reports of the seconds that are over by now.
    void reportEnded(std::vector<std::string>& reports);
    // The source's report of dropped lines, whatever the time (empty when
    // none); the source starts afresh.
    std::string forget(size_t source);

    static double steadySeconds();

private:
    struct Window {
        double start = 0.0;
        uint32_t written = 0;
        uint32_t dropped = 0;
        bool open = false;
    };

    std::string reportOf(size_t source, uint32_t dropped) const;

    std::string sourceName;
    uint32_t linesPerSecond;
    Clock clock;
    // Indexed by source; sources are small numbers the owner gives.
    std::vector<Window> windows;
};
