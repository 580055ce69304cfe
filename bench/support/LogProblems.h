#pragma once

#include <OgreLog.h>

#include <cstdint>
#include <string>
#include <vector>

namespace BenchSupport {

// Counts the log lines that report a fault: broken invariants ("CHECK"),
// errors and a halt; keeps the first few of them to show.
class LogProblems : public Ogre::LogListener {
public:
    static constexpr size_t KEPT_LINES = 10;

    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel, bool, const Ogre::String&,
                       bool&) override {
        const bool check = message.compare(0, 7, "CHECK: ") == 0 || message.compare(0, 7, "CHECK, ") == 0;
        const bool error = message.compare(0, 7, "ERROR, ") == 0;
        const bool halt = message.find("!!!EXECUTION HALTED!!!") != std::string::npos;
        checks += check ? 1 : 0;
        errors += error ? 1 : 0;
        halts += halt ? 1 : 0;
        if ((check || error || halt) && first.size() < KEPT_LINES)
            first.push_back(message);
    }

    int64_t checks = 0;
    int64_t errors = 0;
    int64_t halts = 0;
    std::vector<std::string> first;
};

}  // namespace BenchSupport
