#pragma once

#include "world/GroundObject.h"
#include "world/SurfaceRegistry.h"

#include <OgreAxisAlignedBox.h>
#include <OgreMatrix4.h>
#include <OgreQuaternion.h>
#include <OgreVector3.h>

// An object of the static world (building, wall segment, crate, ...).
class StaticObject : public GroundObject {
public:
    StaticObject() = default;
    ~StaticObject() override = default;
    StaticObject(const StaticObject&) = delete;
    StaticObject& operator=(const StaticObject&) = delete;

    // Every static object shares one surface.
    int getSurfaceIndex(const Ogre::Vector3&) override { return getStaticObjectSurfaceIndex(); }

    const Ogre::Vector3& getPosition() const { return mPosition; }
    void setPosition(const Ogre::Vector3& position) { mPosition = position; }
    float getHeight() const { return mHeight; }
    void setHeight(float height) { mHeight = height; }
    float getTopHeight() const { return mPosition.y + mHeight; }
    bool isSupplyCrate() const { return mSupplyCrate; }

    const Ogre::AxisAlignedBox& getLocalBox() const { return mLocalBox; }
    void setLocalBox(const Ogre::AxisAlignedBox& box) { mLocalBox = box; }
    const Ogre::AxisAlignedBox& getWorldBox() const { return mWorldBox; }
    const Ogre::Matrix4& getTransform() const { return mTransform; }
    const Ogre::Matrix4& getInverseTransform() const { return mInverseTransform; }
    const Ogre::Quaternion& getOrientation() const { return mOrientation; }
    // Places a box object from matrices the caller already has.
    void setPlacement(const Ogre::Matrix4& transform, const Ogre::Matrix4& inverse, const Ogre::Quaternion& orientation,
                      const Ogre::Vector3& position);

    // Soldiers can stand on its top.
    bool isWalkable() const { return mWalkable; }
    void setWalkable(bool on) { mWalkable = on; }
    // An invisible map boundary; ground queries that ask for it stand on it.
    bool isBoundary() const { return mBoundary; }
    void setBoundary(bool on) { mBoundary = on; }

private:
    Ogre::Vector3 mPosition = Ogre::Vector3::ZERO;
    Ogre::Matrix4 mTransform = Ogre::Matrix4::IDENTITY;
    Ogre::Matrix4 mInverseTransform = Ogre::Matrix4::IDENTITY;
    Ogre::Quaternion mOrientation = Ogre::Quaternion::IDENTITY;
    Ogre::AxisAlignedBox mLocalBox;
    Ogre::AxisAlignedBox mWorldBox;
    float mHeight = 0.0f;
    bool mSupplyCrate = false;
    bool mBoundary = false;
    bool mWalkable = false;
};
