#pragma once

#include <OgreVector.h>

// What a soldier can stand on: the terrain, static objects and platforms.
// The ground stood on is kept as a pointer to this base; its kind is told
// apart by run-time type.
class GroundObject {
public:
    // The surface registry index of the ground at the position.
    virtual int getSurfaceIndex(const Ogre::Vector3& position) = 0;
    virtual ~GroundObject() = default;
};
