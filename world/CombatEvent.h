#pragma once

#include <OgreVector.h>

#include <cstdint>

class WorldBlock;

// A recent place of fighting; lives for 2 s.
struct CombatEvent {
    float timeLeft = 0.0f;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    int32_t faction = 0;
    int32_t value = 0;
    // The block whose combat event count includes this event, or null.
    WorldBlock* block = nullptr;
};
