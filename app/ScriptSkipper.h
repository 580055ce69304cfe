#pragma once

#include <OgreResourceGroupManager.h>

#include <map>
#include <string>

// Ogre parses a group's scripts in the order of its locations; with this
// listener registered, a script present in several locations is parsed only
// from the last one, so later packages override earlier ones.
class ScriptSkipper : public Ogre::ResourceGroupListener {
public:
    explicit ScriptSkipper(const std::string& group);

    void scriptParseStarted(const Ogre::String& scriptName, bool& skipThisScript) override;

    const std::string& group() const { return mGroup; }

private:
    std::string mGroup;
    // Parses still to be skipped, per resource name.
    std::map<std::string, int32_t> mSkipCounts;
};
