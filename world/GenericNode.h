#pragma once

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <string>

// A generic node of the map, reported to the metagame on request.
struct GenericNode {
    std::string name;
    std::string tag;
    std::string layerName;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    Ogre::Quaternion orientation = Ogre::Quaternion::IDENTITY;
    Ogre::Vector3 extent = Ogre::Vector3::ZERO;
};
