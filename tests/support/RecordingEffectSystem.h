/*
 * Stands in for the visual effect system by appending effects to a list in call order and counting
 * footsteps, so that a test can inspect both afterwards.
 */
#pragma once

#include "app/headless/VisualEffectSystemInterface.h"

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <vector>

namespace TestSupport {

// Keeps every effect it is asked to play.
class RecordingEffectSystem : public Visual::EffectSystemInterface {
public:
    struct Played {
        int effectId;
        Ogre::Vector3 position;
        Ogre::Vector3 direction;
        Ogre::ColourValue colour;
    };

    void playEffect(int effectId, const Ogre::Vector3& position, const Ogre::Vector3& direction,
                    const Ogre::ColourValue& colour) override {
        played.push_back({effectId, position, direction, colour});
    }
    // Ids come in the order played, and an effect played twice appears twice.
    std::vector<int> playedIds() const {
        std::vector<int> ids;
        for (const Played& effect : played)
            ids.push_back(effect.effectId);
        return ids;
    }

    // Only the number of calls is kept; the arguments are ignored.
    void footstep(const Ogre::Vector3&, float, const GroundObject*, bool) override { ++footsteps; }

    std::vector<Played> played;
    int footsteps = 0;
};

}  // namespace TestSupport
