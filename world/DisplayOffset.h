#pragma once

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <vector>

// Display offsets of moving objects: what a position correction leaves to
// be eased out on screen. An offset larger than 4 (|x| + |y| + |z|) is a
// jump, not a correction, and is dropped.

// Large: zero; else shrunk by the damping factor.
void scaleOrZeroLargeVector(Ogre::Vector3& vector);
// Process-wide; 0.9 at start.
void setVectorDampingFactor(float factor);
float getVectorDampingFactor();
void copyVectorOrZeroIfLarge(Ogre::Vector3& out, const Ogre::Vector3& in);
// Newest first; never more than 239 entries after the call.
void pushFrontPositionHistory(std::vector<Ogre::Vector3>& history, const Ogre::Vector3& position);
// 30 % of the way back to the identity; a rotation facing away from it
// becomes the identity.
void relaxOrientationTowardIdentity(Ogre::Quaternion& orientation);
