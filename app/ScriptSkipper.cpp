/*
 * Counts at construction how often the group lists each script name, then makes the parse callback
 * skip all but the last occurrence.
 */
#include "app/ScriptSkipper.h"

ScriptSkipper::ScriptSkipper(const std::string& group) : mGroup(group) {
    Ogre::StringVectorPtr names =
        Ogre::ResourceGroupManager::getSingleton().listResourceNames(group, false);
    std::map<std::string, int32_t> counts;
    for (const std::string& name : *names)
        ++counts[name];
    // A name listed three times gets 2 skips, so its third parse goes through.
    for (const auto& entry : counts)
        if (entry.second > 1)
            mSkipCounts[entry.first] = entry.second - 1;
}

void ScriptSkipper::scriptParseStarted(const Ogre::String& scriptName, bool& skipThisScript) {
    skipThisScript = false;
    auto found = mSkipCounts.find(scriptName);
    if (found == mSkipCounts.end())
        return;
    skipThisScript = true;
    if (--found->second == 0)
        mSkipCounts.erase(found);
}
