#pragma once

#include "app/headless/AuralManagerInterface.h"
#include "definitions/SoundTable.h"

#include <OgreVector.h>

#include <string>
#include <vector>

namespace TestSupport {

// Keeps every sound it is asked to play at a place, and every sound table
// entry; knows each loaded file under the next id (from 0).
class RecordingAuralManager : public Aural::ManagerInterface {
public:
    struct Played {
        int soundId;
        Ogre::Vector3 position;
        float volume;
        float pitchVariety;
    };

    int soundIndex(const std::string& file, int priority) override {
        loaded.push_back(file);
        priorities.push_back(priority);
        return int(loaded.size()) - 1;
    }
    void playSoundAt(int soundId, const Ogre::Vector3& position, float volume, float pitchVariety) override {
        played.push_back({soundId, position, volume, pitchVariety});
    }
    void playSoundRecordAt(const SoundEntry& entry, const Ogre::Vector3&, float) override {
        playedEntries.push_back(entry);
    }
    void playDefaultSoundtrack() override { soundtrackSwitches.push_back(true); }
    void stopSoundtrack() override { soundtrackSwitches.push_back(false); }
    std::vector<int> playedIds() const {
        std::vector<int> ids;
        for (const Played& sound : played)
            ids.push_back(sound.soundId);
        return ids;
    }
    // The table keys of the entries played.
    std::vector<int> playedKeys() const {
        std::vector<int> keys;
        for (const SoundEntry& entry : playedEntries)
            keys.push_back(entry.key);
        return keys;
    }

    std::vector<std::string> loaded;
    std::vector<int> priorities;
    std::vector<Played> played;
    std::vector<SoundEntry> playedEntries;
    // The default soundtrack switched on (true) or off, in order.
    std::vector<bool> soundtrackSwitches;
};

}  // namespace TestSupport
