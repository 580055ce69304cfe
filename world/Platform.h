#pragma once

#include "world/GroundObject.h"

#include <OgreAxisAlignedBox.h>

// A walkable deck above or instead of the terrain.
class Platform : public GroundObject {
public:
    Platform() = default;
    ~Platform() override = default;
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    const Ogre::AxisAlignedBox& getBox() const { return mBox; }
    float getDeckHeight() const { return mDeckHeight; }

private:
    Ogre::AxisAlignedBox mBox;
    float mDeckHeight = 0.0f;
};
