#pragma once

#include "definitions/EffectTable.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>

// A decorative item of the map's visual items: a model that lies around for
// a while and plays its effects.
class VisualItemSpec {
public:
    int32_t getIndex() const { return index; }

    // Position in the game's visual item list.
    int32_t index = -1;
    std::string model;
    std::string texture;
    Ogre::Vector4 textureRect = Ogre::Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    float factors[2] = {1.0f, 1.0f};
    // Instances and results name the definition by it.
    std::string key;
    // An item lives a random time between the two, in seconds.
    float minTimeToLive = 2.0f;
    float maxTimeToLive = 4.0f;
    // Entries under the key 0.
    EffectList effects;
};
