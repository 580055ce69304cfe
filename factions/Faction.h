#pragma once

#include <OgreColourValue.h>

#include <cstdint>

// One side of the battle, known everywhere by its index.
class Faction {
public:
    Faction() = default;
    virtual ~Faction() = default;
    Faction(const Faction&) = delete;
    Faction& operator=(const Faction&) = delete;

    int32_t getIndex() const { return mIndex; }
    void setIndex(int32_t index) { mIndex = index; }
    // Cleared when the faction has lost.
    bool isActive() const { return mActive; }
    void setActive(bool active) { mActive = active; }
    const Ogre::ColourValue& getColour() const { return mColour; }
    void setColour(const Ogre::ColourValue& colour) { mColour = colour; }

private:
    int32_t mIndex = 0;
    bool mActive = true;
    Ogre::ColourValue mColour = Ogre::ColourValue::White;
};
