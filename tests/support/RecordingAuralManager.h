#pragma once

#include "app/headless/AuralManagerInterface.h"
#include "definitions/SoundTable.h"

#include <OgreVector.h>

#include <string>
#include <vector>

namespace TestSupport {

// Knows each loaded file under the next id (from 0) and keeps every sound it
// is asked to play.
class RecordingAuralManager : public Aural::ManagerInterface {
public:
    struct Played {
        int soundId;
        Ogre::Vector3 position;
        float volume;
    };

    int soundIndex(const std::string& file, int priority) override {
        loaded.push_back(file);
        priorities.push_back(priority);
        return int(loaded.size()) - 1;
    }
    void playSoundAt(int soundId, const Ogre::Vector3& position, float volume, float) override {
        played.push_back({soundId, position, volume});
    }
    void playSoundRecordAt(const SoundEntry& entry, const Ogre::Vector3& position, float volumeFactor) override {
        played.push_back({entry.soundId, position, volumeFactor});
        playedKeys.push_back(entry.key);
    }

    std::vector<std::string> loaded;
    std::vector<int> priorities;
    std::vector<Played> played;
    // The table keys of the entries played.
    std::vector<int> playedKeys;
};

}  // namespace TestSupport
