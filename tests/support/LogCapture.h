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
// A long fuzz run logs without end: lines beyond MAX_KEPT_BYTES are counted,
// not kept, and a test that reads a capture which dropped lines fails, as it
// would judge only a part of the log.
class LogCapture : public Ogre::LogListener {
public:
    // The lines' texts and their string objects.
    static constexpr size_t MAX_KEPT_BYTES = 16u * 1024u * 1024u;

    LogCapture();
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const;
    bool contains(const std::string& line) const;
    // True when some line contains the text.
    bool containsText(const std::string& text) const;
    void clear();
    size_t dropped() const { return mDropped; }

    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel lml, bool maskDebug,
                       const Ogre::String& logName, bool& skipThisMessage) override;

private:
    std::unique_ptr<Ogre::LogManager> mOwnedManager;
    Ogre::Log* mLog = nullptr;
    std::vector<std::string> mLines;
    size_t mKeptBytes = 0;
    size_t mDropped = 0;
};

}  // namespace TestSupport
