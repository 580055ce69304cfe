/*
 * Turns reals, vectors, colours and orientations into blank-separated text. Each component goes
 * through metaRealText, so a change there reaches the other three functions.
 */
#include "metagame/ViewText.h"

#include <OgreStringConverter.h>

std::string metaRealText(float value) { return Ogre::StringConverter::toString(value); }

std::string metaVectorText(const Ogre::Vector3& vector) {
    return metaRealText(vector.x) + " " + metaRealText(vector.y) + " " + metaRealText(vector.z);
}

std::string metaColourText(const Ogre::ColourValue& colour) {
    return metaRealText(colour.r) + " " + metaRealText(colour.g) + " " + metaRealText(colour.b) + " " +
           metaRealText(colour.a);
}

// The real part w comes first, so the identity orientation reads 1 0 0 0.
std::string metaQuaternionText(const Ogre::Quaternion& orientation) {
    return metaRealText(orientation.w) + " " + metaRealText(orientation.x) + " " + metaRealText(orientation.y) + " " +
           metaRealText(orientation.z);
}
