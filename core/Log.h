#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class LineLimiter;

// The process-wide log: one line per call, handed whole to the engine's log
// manager (the file zkt_server.log). The caller writes the severity prefix.
void log(const std::string& text);
void logVerbose(const std::string& text);
void setVerbose(bool verbose);
bool isVerbose();

// While it lives, the lines this thread logs count against the source's share
// of the limiter (dropped lines are reported by the limiter's rules): what one
// peer's message makes the server log is bounded. The halt line always passes.
class LimitedLogScope {
public:
    LimitedLogScope(LineLimiter& limiter, size_t source);
    ~LimitedLogScope();
    LimitedLogScope(const LimitedLogScope&) = delete;
    LimitedLogScope& operator=(const LimitedLogScope&) = delete;

private:
    LineLimiter* previousLimiter;
    size_t previousSource;
};

// Logs "!!!EXECUTION HALTED!!!" and throws a TextException naming the log;
// while halts are undoable it throws without the line.
[[noreturn]] void fatalError();
// Set while a load runs that the server undoes when it stops (a running
// server's map change): the server goes on, so no halt line is written and
// the undo logs the reason in its own ERROR line.
void setHaltsUndoable(bool undoable);
bool isHalted();
// The line logged just before the last halt: the reason a load stopped.
std::string haltReason();
// A running server that undid the load which halted goes on: the halt is over.
void clearHalt();
// The log file that fatalError's text names; the platform sets it when it
// creates the log in the user data folder.
void setFatalErrorLogPath(const std::string& path);

std::string formatDuration(float seconds);
std::string formatDistance(float metres);
float truncateDecimals(float value, int32_t wholePart, float factor);
std::string zeroPadded(int32_t value, int32_t width);
int32_t countLines(const std::string& text);
