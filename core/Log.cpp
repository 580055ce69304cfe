/*
 * Passes log lines to the engine's log manager under one mutex and remembers the last of them, so
 * that a halt can give its reason. log asks the limiter of the thread's open scope, if there is
 * one, whether a line may be written; writeLine then stores the text and, if allowed, writes it.
 * fatalError copies the stored line, raises the halted flag and throws, and clearHalt takes both
 * back. The helpers after that turn numbers into short texts and share no state with the log.
 */
#include "core/Log.h"

#include "core/LineLimiter.h"
#include "core/TextException.h"

#include <OgreLogManager.h>
#include <OgreStringConverter.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

bool verboseFlag = false;
std::atomic<bool> haltedFlag{false};
std::atomic<bool> undoableFlag{false};
std::mutex logMutex;
// Guarded by logMutex.
std::string lastLine;
std::string haltLine;
// The open LimitedLogScope of this thread, if any.
thread_local LineLimiter* scopeLimiter = nullptr;
thread_local size_t scopeSource = 0;

// As a static inside the function, the path is built on first use and is ready even for a caller
// that runs during start-up.
std::string& fatalErrorLogPath() {
    static std::string path = "zkt_server.log";
    return path;
}

// Number text as the engine's string converter writes it: significant digits,
// default notation, no width.
std::string numberText(float value, unsigned short precision) {
    return Ogre::StringConverter::toString(value, precision);
}

void writeLine(const std::string& text, bool written) {
    // Worker threads log too; OGRE 1.12's log takes no lock of its own.
    std::lock_guard<std::mutex> lock(logMutex);
    Ogre::LogManager* manager = Ogre::LogManager::getSingletonPtr();
    // A dropped line still names the reason of a halt that follows it.
    lastLine = text;
    // With no log manager the line goes nowhere, but it has already been remembered as a possible
    // halt reason.
    if (!manager || !written)
        return;
    manager->logMessage(text, Ogre::LML_NORMAL, false);
}

}  // namespace

// Saves the limiter and source in force, so scopes can nest: lines count against the innermost
// one, and its end brings the outer one back. The limiter is held by address and must outlive the
// scope.
LimitedLogScope::LimitedLogScope(LineLimiter& limiter, size_t source)
    : previousLimiter(scopeLimiter), previousSource(scopeSource) {
    scopeLimiter = &limiter;
    scopeSource = source;
}

LimitedLogScope::~LimitedLogScope() {
    scopeLimiter = previousLimiter;
    scopeSource = previousSource;
}

void log(const std::string& text) {
    bool written = true;
    if (scopeLimiter) {
        std::vector<std::string> reports;
        written = scopeLimiter->admit(scopeSource, reports);
        // Reports go straight to writeLine, so they are not put before the limiter themselves.
        // They come ahead of the text, which leaves the text, not a report, in lastLine.
        for (const std::string& report : reports)
            writeLine(report, true);
    }
    writeLine(text, written);
}

void logVerbose(const std::string& text) {
    if (verboseFlag)
        log(text);
}

void setVerbose(bool verbose) { verboseFlag = verbose; }
bool isVerbose() { return verboseFlag; }

void setFatalErrorLogPath(const std::string& path) { fatalErrorLogPath() = path; }

void fatalError() {
    haltedFlag = true;
    {
        // The reason is copied before the halt line is written, because writeLine would replace
        // lastLine with that line. The inner block releases the mutex first, as writeLine locks it
        // again and it is not recursive.
        std::lock_guard<std::mutex> lock(logMutex);
        haltLine = lastLine;
    }
    if (!undoableFlag)
        writeLine("!!!EXECUTION HALTED!!!", true);
    throw TextException("Unrecoverable error occurred, see " + fatalErrorLogPath());
}

bool isHalted() { return haltedFlag; }

void setHaltsUndoable(bool undoable) { undoableFlag = undoable; }

std::string haltReason() {
    std::lock_guard<std::mutex> lock(logMutex);
    return haltLine;
}

void clearHalt() {
    // The reason and the flag are reset together under the lock; isHalted reads the atomic flag
    // without it.
    std::lock_guard<std::mutex> lock(logMutex);
    haltLine.clear();
    haltedFlag = false;
}

float truncateDecimals(float value, int32_t wholePart, float factor) {
    float whole = static_cast<float>(wholePart);
    // Only the fraction is scaled and cut, never rounded up: 12.37 with whole part 12 and factor
    // 10 gives 0.37 * 10 = 3.7, cut to 3, so 12.3.
    return whole + std::floor((value - whole) * factor) / factor;
}

// Below one hour the result is in minutes, from there on in hours, with fewer decimals as the
// whole part grows. 754 seconds are 12.566 minutes, cut to "12.5 min"; 5400 seconds give "1.5 h".
std::string formatDuration(float seconds) {
    float hours = seconds / 3600.0f;
    float value;
    unsigned short precision;
    const char* unit;
    if (hours < 1.0f) {
        unit = "min";
        float minutes = seconds / 60.0f;
        int32_t whole = static_cast<int32_t>(std::floor(minutes));
        if (whole <= 9) {
            value = truncateDecimals(minutes, whole, 10.0f);
            precision = 2;
        } else if (whole <= 99) {
            value = truncateDecimals(minutes, whole, 10.0f);
            precision = 3;
        } else {
            value = minutes;
            precision = 4;
        }
    } else {
        unit = "h";
        int32_t whole = static_cast<int32_t>(std::floor(hours));
        if (whole <= 0) {
            value = truncateDecimals(hours, whole, 100.0f);
            precision = 2;
        } else if (whole <= 9) {
            value = truncateDecimals(hours, whole, 100.0f);
            precision = 3;
        } else if (whole <= 99) {
            value = truncateDecimals(hours, whole, 10.0f);
            precision = 3;
        } else if (whole <= 999) {
            value = truncateDecimals(hours, whole, 10.0f);
            precision = 4;
        } else {
            value = hours;
            precision = 4;
        }
    }
    return numberText(value, precision) + " " + unit;
}

std::string formatDistance(float metres) {
    float km = metres / 1000.0f;
    int32_t whole = static_cast<int32_t>(std::floor(km));
    float value = truncateDecimals(km, whole, 1000.0f);
    // The precision counts significant digits, so it grows with the whole part to keep three
    // decimals: 12345.6 metres are cut to 12.345, which needs five digits.
    unsigned short precision = km < 1.0f ? 3 : whole <= 9 ? 4 : whole <= 99 ? 5 : 6;
    return numberText(value, precision) + " km";
}

std::string zeroPadded(int32_t value, int32_t width) {
    std::string text = std::to_string(value);
    // The width is a minimum: 7 at width 3 gives "007", while 1234 at width 3 stays whole. The
    // test also keeps the unsigned subtraction from wrapping.
    if (static_cast<int32_t>(text.size()) < width)
        text.insert(0, static_cast<size_t>(width) - text.size(), '0');
    return text;
}

int32_t countLines(const std::string& text) {
    // Counts newline characters, so text after the last newline adds nothing: "a\nb" gives 1.
    return static_cast<int32_t>(std::count(text.begin(), text.end(), '\n'));
}
