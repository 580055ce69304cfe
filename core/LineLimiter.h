#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Keeps the log lines that each source (a peer slot, say) causes to a fixed
// number per second, and, when a total is given, the lines of all sources
// together too. A second opens with its first line; the lines beyond the
// number in that second are dropped and counted, and the count is reported in
// one line once the second is over. A line over its source's number counts
// for its source; one within it but over the total counts for the total.
class LineLimiter {
public:
    // Seconds of a steady clock.
    using Clock = double (*)();

    // The source's name in the reports: "peer index" reports "... from peer
    // index 3 suppressed".
    LineLimiter(std::string sourceName, uint32_t linesPerSecond, Clock clock = steadySeconds);
    // With a total across the sources, reported under its own name: "all
    // peers" reports "... from all peers suppressed".
    LineLimiter(std::string sourceName, uint32_t linesPerSecond, std::string totalName, uint32_t totalPerSecond,
                Clock clock = steadySeconds);

    // Whether the source's line is written now. The reports of the source's
    // and the total's previous seconds, when those dropped lines, are
    // appended to reports: they come first.
    bool admit(size_t source, std::vector<std::string>& reports);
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

        // Opens a new second when none is open or the last is over; the
        // lines the last one dropped, else 0.
        uint32_t roll(double now);
    };

    std::string reportOf(size_t source, uint32_t dropped) const;
    std::string totalReportOf(uint32_t dropped) const;

    std::string sourceName;
    uint32_t linesPerSecond;
    std::string totalName;
    // 0: no total.
    uint32_t totalPerSecond = 0;
    Clock clock;
    // Indexed by source; sources are small numbers the owner gives.
    std::vector<Window> windows;
    Window total;
};
