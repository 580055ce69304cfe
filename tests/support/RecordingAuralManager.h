#pragma once

#include "app/headless/AuralManagerInterface.h"

#include <OgreVector.h>

#include <vector>

namespace TestSupport {

// Keeps every sound it is asked to play at a place.
class RecordingAuralManager : public Aural::ManagerInterface {
public:
    struct Played {
        int soundId;
        Ogre::Vector3 position;
        float volume;
        float pitchVariety;
    };

    void playSoundAt(int soundId, const Ogre::Vector3& position, float volume, float pitchVariety) override {
        played.push_back({soundId, position, volume, pitchVariety});
    }
    std::vector<int> playedIds() const {
        std::vector<int> ids;
        for (const Played& sound : played)
            ids.push_back(sound.soundId);
        return ids;
    }

    std::vector<Played> played;
};

}  // namespace TestSupport
