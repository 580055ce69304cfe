#pragma once

#include "world/GroundObject.h"

#include <OgreVector3.h>

// An object of the static world (building, wall segment, crate, ...).
class StaticObject : public GroundObject {
public:
    StaticObject() = default;
    ~StaticObject() override = default;
    StaticObject(const StaticObject&) = delete;
    StaticObject& operator=(const StaticObject&) = delete;

    const Ogre::Vector3& getPosition() const { return mPosition; }
    void setPosition(const Ogre::Vector3& position) { mPosition = position; }
    float getHeight() const { return mHeight; }
    void setHeight(float height) { mHeight = height; }
    float getTopHeight() const { return mPosition.y + mHeight; }
    bool isSupplyCrate() const { return mSupplyCrate; }

private:
    Ogre::Vector3 mPosition = Ogre::Vector3::ZERO;
    float mHeight = 0.0f;
    bool mSupplyCrate = false;
};
