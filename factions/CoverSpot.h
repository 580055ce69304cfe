#pragma once

#include <OgreVector.h>

class StaticObject;

// A place behind a box-shaped static object as seen from a threat point:
// the object's two silhouette corners, the direction from the threat to the
// object and how high and how well it covers.
struct CoverSpot {
    // Everything zero, full protection, no object.
    void reset();
    // How well the spot hides a target at the position whose top is the
    // height above it, from eyes at the reference height over the spot's
    // threat point: 0 when the line passes beside the corners or over the
    // top, else the spot's protection.
    float protectionAgainst(const Ogre::Vector3& position, float heightAbovePosition, float referenceHeight) const;
    // 2.5 beyond each corner, away from the threat.
    Ogre::Vector3 getFirstCoverPosition() const;
    Ogre::Vector3 getSecondCoverPosition() const;

    Ogre::Vector3 cornerA = Ogre::Vector3::ZERO;
    Ogre::Vector3 cornerB = Ogre::Vector3::ZERO;
    // Unit ground direction from the threat point towards the object.
    Ogre::Vector3 direction = Ogre::Vector3::ZERO;
    Ogre::Vector3 reference = Ogre::Vector3::ZERO;
    float top = 0.0f;
    // Set by the caller; 1.0 after reset.
    float protection = 1.0f;
    StaticObject* object = nullptr;
};

// The point radius + 1.5 behind an upright cylinder at the position, away
// from the threat (on the ground plane).
Ogre::Vector3 coverPointBehindCylinder(const Ogre::Vector3& objectPosition, float radius, const Ogre::Vector3& threat);
