/*
 * Listens on Ogre's default log, keeps the messages that fit a byte budget and counts the rest.
 * The searches read through lines(), so they too fail the running test once something was dropped.
 */
#include "tests/support/LogCapture.h"

#include <OgreLogManager.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace TestSupport {

LogCapture::LogCapture() {
    Ogre::LogManager* manager = Ogre::LogManager::getSingletonPtr();
    if (!manager) {
        mOwnedManager = std::make_unique<Ogre::LogManager>();
        manager = mOwnedManager.get();
        // suppressFileOutput: the capture is the only reader.
        manager->createLog("test.log", true, false, true);
    }
    // A manager made above has its new log as the default, so one lookup serves both cases.
    mLog = manager->getDefaultLog();
    mLog->addListener(this);
}

LogCapture::~LogCapture() {
    // Runs before the members go, so an owned manager still holds the log here.
    if (mLog)
        mLog->removeListener(this);
}

const std::vector<std::string>& LogCapture::lines() const {
    if (mDropped > 0)
        ADD_FAILURE() << "the log capture kept " << mLines.size() << " lines and dropped " << mDropped
                      << ": it cannot tell what was logged";
    return mLines;
}

bool LogCapture::contains(const std::string& line) const {
    const std::vector<std::string>& kept = lines();
    return std::find(kept.begin(), kept.end(), line) != kept.end();
}

bool LogCapture::containsText(const std::string& text) const {
    const std::vector<std::string>& kept = lines();
    return std::any_of(kept.begin(), kept.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

void LogCapture::clear() {
    mLines.clear();
    mKeptBytes = 0;
    mDropped = 0;
}

void LogCapture::messageLogged(const Ogre::String& message, Ogre::LogMessageLevel, bool,
                               const Ogre::String&, bool&) {
    const size_t bytes = sizeof(std::string) + message.size();
    // Decided line by line: after a long line is dropped, a shorter one may still fit, so the kept
    // lines can have gaps.
    if (mKeptBytes + bytes > MAX_KEPT_BYTES) {
        ++mDropped;
        return;
    }
    mKeptBytes += bytes;
    mLines.push_back(message);
}

}  // namespace TestSupport
