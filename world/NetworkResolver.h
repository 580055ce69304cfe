#pragma once

#include <OgreAxisAlignedBox.h>
#include <OgreMatrix4.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

// A rotated box area over which a ground route network is generated. The
// boxes and the inverse transform are filled by the generation.
struct NetworkResolver {
    NetworkResolver(const Ogre::Vector3& position, const Ogre::Quaternion& orientation, const Ogre::Vector3& size,
                    float step)
        : position(position), orientation(orientation), size(size), step(step) {}

    // Inside the world box and, moved into the area's own space, inside the
    // local box (bounds included); never before the boxes are generated.
    bool contains(const Ogre::Vector3& point) const {
        return worldBox.contains(point) && localBox.contains(inverseTransform * point);
    }

    // The same test on x and z only, as the soldier AI asks it.
    bool containsXZ(const Ogre::Vector3& point) const {
        if (!worldBox.isFinite() || !localBox.isFinite())
            return false;
        const Ogre::Vector3 local = inverseTransform * point;
        return withinXZ(worldBox, point) && withinXZ(localBox, local);
    }

    Ogre::Vector3 position;
    Ogre::Quaternion orientation;
    Ogre::Vector3 size;
    float step;
    // Null boxes until generated.
    Ogre::AxisAlignedBox worldBox;
    Ogre::AxisAlignedBox localBox;
    Ogre::Matrix4 inverseTransform = Ogre::Matrix4::IDENTITY;

private:
    static bool withinXZ(const Ogre::AxisAlignedBox& box, const Ogre::Vector3& p) {
        return box.getMinimum().x <= p.x && p.x <= box.getMaximum().x && box.getMinimum().z <= p.z &&
               p.z <= box.getMaximum().z;
    }
};
