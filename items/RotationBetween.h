#pragma once

#include <OgreQuaternion.h>
#include <OgreVector.h>

// The shortest-arc rotation that turns one direction onto another. Opposite
// directions turn half about the fallback axis, or, when it is zero, about an
// axis perpendicular to from.
Ogre::Quaternion rotationBetween(Ogre::Vector3 from, Ogre::Vector3 to, const Ogre::Vector3& fallbackAxis);
