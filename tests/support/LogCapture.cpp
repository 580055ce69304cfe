#include "tests/support/LogCapture.h"

#include <OgreLogManager.h>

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
    mLog = manager->getDefaultLog();
    mLog->addListener(this);
}

LogCapture::~LogCapture() {
    if (mLog)
        mLog->removeListener(this);
}

bool LogCapture::contains(const std::string& line) const {
    return std::find(mLines.begin(), mLines.end(), line) != mLines.end();
}

bool LogCapture::containsText(const std::string& text) const {
    return std::any_of(mLines.begin(), mLines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

void LogCapture::messageLogged(const Ogre::String& message, Ogre::LogMessageLevel, bool,
                               const Ogre::String&, bool&) {
    mLines.push_back(message);
}

}  // namespace TestSupport
