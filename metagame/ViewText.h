#pragma once

#include <OgreColourValue.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <string>

// The text forms of values in metagame documents: reals in OGRE's shortest
// six-digit form (1.5, 100, 1e+06), vectors and colours as such reals
// separated by single blanks, quaternions as w, x, y and z.
std::string metaRealText(float value);
std::string metaVectorText(const Ogre::Vector3& vector);
std::string metaColourText(const Ogre::ColourValue& colour);
std::string metaQuaternionText(const Ogre::Quaternion& orientation);
