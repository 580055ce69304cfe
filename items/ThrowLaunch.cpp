#include "items/ThrowParameters.h"

Ogre::Vector3 computeLaunchVelocity(const ThrowParameters&, const Ogre::Vector3&, const Ogre::Vector3&) {
    return Ogre::Vector3::ZERO;
}
