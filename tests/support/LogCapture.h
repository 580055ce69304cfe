#pragma once

#include <OgreLog.h>

#include <memory>
#include <string>
#include <vector>

namespace Ogre {
class LogManager;
}

namespace TestSupport {

// Collects the log lines written while it lives. Creates a log manager with a
// quiet default log when none exists yet (and removes it again afterwards).
class LogCapture : public Ogre::LogListener {
public:
    LogCapture();
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return mLines; }
    bool contains(const std::string& line) const;
    // True when some line contains the text.
    bool containsText(const std::string& text) const;
    void clear() { mLines.clear(); }

    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel lml, bool maskDebug,
                       const Ogre::String& logName, bool& skipThisMessage) override;

private:
    std::unique_ptr<Ogre::LogManager> mOwnedManager;
    Ogre::Log* mLog = nullptr;
    std::vector<std::string> mLines;
};

}  // namespace TestSupport
