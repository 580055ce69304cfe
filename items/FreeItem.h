#pragma once

#include "items/Item.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <string>

// An item that exists as an object of its own: in a hand or loose in the
// world. Plain debris (the soldier's knife among them) is one of these.
class FreeItem : public Item {
public:
    FreeItem() = default;
    ~FreeItem() override = default;

    // Whether the item is simulated in the world (has its physics particle).
    bool isInWorld() const { return mInWorld; }
    void setInWorld(bool inWorld) { mInWorld = inWorld; }

    const Ogre::Vector3& getPosition() const { return mPosition; }
    void setPosition(const Ogre::Vector3& position) { mPosition = position; }
    const Ogre::Vector3& getVelocity() const { return mVelocity; }
    // Nothing while the item is not simulated in the world.
    void setVelocity(const Ogre::Vector3& velocity) {
        if (mInWorld)
            mVelocity = velocity;
    }
    const Ogre::Quaternion& getOrientation() const { return mOrientation; }
    // The forward direction turns with the item.
    void setOrientation(const Ogre::Quaternion& orientation) {
        mOrientation = orientation;
        mForward = orientation * Ogre::Vector3::UNIT_Z;
    }
    const Ogre::Vector3& getForward() const { return mForward; }
    // Turns the item to point along the direction; the up vector, when given,
    // only steers the roll.
    void setOrientationFromDirection(const Ogre::Vector3& direction, const Ogre::Vector3* up = nullptr);
    const Ogre::Vector3& getDisplayOffset() const { return mDisplayOffset; }
    void setDisplayOffset(const Ogre::Vector3& offset) { mDisplayOffset = offset; }
    float getRadius() const { return mRadius; }
    void setRadius(float radius) { mRadius = radius; }

    // Seconds left; -1 lives for ever.
    float getLifetime() const { return mLifetime; }
    void setLifetime(float seconds) { mLifetime = seconds; }
    // The item goes in its next update.
    void expireNow() { mExpiring = true; }
    bool isExpiring() const { return mExpiring; }
    // A loose item kept for one player for a while; empty is nobody.
    const std::string& getReservedFor() const { return mReservedFor; }
    void setReservedFor(const std::string& playerName) { mReservedFor = playerName; }
    void clearReservation() { mReservedFor.clear(); }

private:
    bool mInWorld = false;
    Ogre::Vector3 mPosition = Ogre::Vector3::ZERO;
    Ogre::Vector3 mVelocity = Ogre::Vector3::ZERO;
    Ogre::Quaternion mOrientation = Ogre::Quaternion::IDENTITY;
    Ogre::Vector3 mForward = Ogre::Vector3::UNIT_Z;
    Ogre::Vector3 mDisplayOffset = Ogre::Vector3::ZERO;
    float mRadius = 0.5f;
    float mLifetime = 0.0f;
    bool mExpiring = false;
    std::string mReservedFor;
};
