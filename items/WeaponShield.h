#pragma once

#include <OgreAxisAlignedBox.h>
#include <OgreMatrix4.h>

// One protective box of a weapon definition; the weapon tests rays against
// it in its own space.
class WeaponShield {
public:
    const Ogre::AxisAlignedBox& getBox() const { return mBox; }
    void setBox(const Ogre::AxisAlignedBox& box) { mBox = box; }
    Ogre::Matrix4 getTransform() const { return mTransform; }
    Ogre::Matrix4 getInverseTransform() const { return mInverseTransform; }
    // Keeps the inverse in step.
    void setTransform(const Ogre::Matrix4& transform) {
        mTransform = transform;
        mInverseTransform = transform.inverse();
    }
    float getHealth() const { return mHealth; }
    void setHealth(float health) { mHealth = health; }

private:
    Ogre::AxisAlignedBox mBox;
    Ogre::Matrix4 mTransform = Ogre::Matrix4::IDENTITY;
    Ogre::Matrix4 mInverseTransform = Ogre::Matrix4::IDENTITY;
    float mHealth = 1.0f;
};
