#pragma once

#include <OgreQuaternion.h>
#include <OgreVector.h>

// The shortest-arc rotation that turns one direction onto another. Opposite
// directions turn half about the fallback axis, or, when it is zero, about an
// axis perpendicular to from.
Ogre::Quaternion rotationBetween(Ogre::Vector3 from, Ogre::Vector3 to, const Ogre::Vector3& fallbackAxis);

// The negative X axis turned onto the flight direction when the velocity is
// longer than 0.02 per step; otherwise the orientation as it is.
Ogre::Quaternion orientationAlongVelocity(const Ogre::Vector3& velocity, const Ogre::Quaternion& orientation);
