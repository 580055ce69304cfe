#pragma once

#include <cstdint>

// Counts what a bounded queue of the metagame link drops, so that the drops
// are reported in at most one line a second however fast they come: the
// first drop after a quiet second is due at once, the ones after it are
// counted and due together once a second has passed since the last report.
class DropCount {
public:
    // Seconds of a steady clock.
    using Clock = double (*)();

    explicit DropCount(Clock clock);

    // Counts the drops; the number a report is due for now (these included),
    // or 0 while the last report is less than a second old.
    uint32_t drop(uint32_t count = 1);
    // The drops not yet reported once a report is due again, else 0.
    uint32_t due();

    // Seconds that must pass between two reports.
    static constexpr double REPORT_SECONDS = 1.0;

private:
    Clock clock;
    uint32_t pending = 0;
    bool reported = false;
    double lastReport = 0.0;
};
