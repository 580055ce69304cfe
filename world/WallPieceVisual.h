#pragma once

#include <OgreColourValue.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <string>

// How one straight wall piece looks: the visual generator draws it, the
// server only carries it along. An object without one has height 0.
class WallPieceVisual {
public:
    float length = 0.0f;
    float height = 0.0f;
    float depth = 0.0f;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    Ogre::Quaternion orientation = Ogre::Quaternion::IDENTITY;
    std::string sideTexture;
    std::string topTexture;
    Ogre::ColourValue colour = Ogre::ColourValue::White;
    std::string material;
};
