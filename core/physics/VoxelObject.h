#pragma once

#include <OgreQuaternion.h>
#include <OgreVector.h>

// An object attached to a skeleton stick (a voxel binding of the model file).
class VoxelObject {
public:
    // Virtual so that a skeleton owning its objects deletes them whole.
    virtual ~VoxelObject() = default;
    virtual Ogre::Vector3 position() const = 0;
    // Records the object's rest placement relative to its stick.
    virtual void bind(const Ogre::Vector3& position, const Ogre::Quaternion& inverseOrientation,
                      float halfLength) = 0;
    // Moves the object with its stick.
    virtual void place(const Ogre::Vector3& position, const Ogre::Quaternion& orientation) = 0;
};
