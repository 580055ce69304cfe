#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

// Keeps the log lines that each source (a peer slot, say) causes to a fixed
// number per second, and, when a total is given, the lines of all sources
// together too. A second opens with its first line; the lines beyond the
// number in that second are dropped and counted, and the count is reported in
// one line once the second is over. Every line a source causes counts against
// its number, written or not: one over it counts for its source, one within
// it but over the total counts for the total.
class LineLimiter {
public:
    // Seconds of a steady clock.
    using Clock = double (*)();
    // A source's name in the reports, when it is not a number.
    using SourceText = std::string (*)(size_t source);

    // What the reports call the lines and their sources: "WARNING, <count>
    // <lines> from <source> suppressed".
    struct Naming {
        // For a count of one, and for more.
        std::string line = "lines";
        std::string lines = "lines";
        // A source is called by sourceText when given, else by sourceName
        // and its number: "peer index 3".
        std::string sourceName;
        SourceText sourceText = nullptr;
        std::string totalName;
    };

    // The source's name in the reports: "peer index" reports "... from peer
    // index 3 suppressed".
    LineLimiter(std::string sourceName, uint32_t linesPerSecond, Clock clock = steadySeconds);
    // With a total across the sources, reported under its own name: "all
    // peers" reports "... from all peers suppressed".
    LineLimiter(std::string sourceName, uint32_t linesPerSecond, std::string totalName, uint32_t totalPerSecond,
                Clock clock = steadySeconds);
    // Sources that are any number (an address, say), with a total: at most
    // sourceLimit of them are counted apart in a second, and the lines of
    // more count for the total.
    LineLimiter(Naming naming, uint32_t linesPerSecond, uint32_t totalPerSecond, size_t sourceLimit,
                Clock clock = steadySeconds);

    // Whether the source's line is written now. The reports of the source's
    // and the total's previous seconds, when those dropped lines, are
    // appended to reports: they come first.
    bool admit(size_t source, std::vector<std::string>& reports);
    // Appends the reports of the seconds that are over by now, and forgets
    // the sources whose second is over.
    void reportEnded(std::vector<std::string>& reports);
    // The source's report of dropped lines, whatever the time (empty when
    // none); the source starts afresh.
    std::string forget(size_t source);

    static double steadySeconds();

private:
    struct Window {
        double start = 0.0;
        uint32_t counted = 0;
        uint32_t dropped = 0;
        bool open = false;

        // Opens a new second when none is open or the last is over; the
        // lines the last one dropped, else 0.
        uint32_t roll(double now);
    };

    // A line within its source's number: whether the total lets it through.
    bool admitToTotal(double now, std::vector<std::string>& reports);
    // Opens the total's next second when its last is over, reporting it.
    void rollTotal(double now, std::vector<std::string>& reports);
    std::string reportOf(uint32_t dropped, const std::string& from) const;
    std::string sourceReportOf(size_t source, uint32_t dropped) const;

    Naming naming;
    uint32_t linesPerSecond;
    // 0: no total.
    uint32_t totalPerSecond = 0;
    size_t sourceLimit = std::numeric_limits<size_t>::max();
    Clock clock;
    // The sources whose second is open or not yet reported, in order.
    std::map<size_t, Window> windows;
    Window total;
};
