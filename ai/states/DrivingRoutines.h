#pragma once

#include <OgreAxisAlignedBox.h>
#include <OgreVector.h>

#include <cstdint>
#include <limits>

// What the driver's states share over their files (DrivingStates.cpp and
// the Driving*.cpp files of its parts): the crew's command channel and the
// ground-plane measures of a vehicle.
namespace DrivingRoutines {

const int32_t CREW_CHANNEL = 1;

inline float horizontalSpeed(const Ogre::Vector3& velocity) {
    return Ogre::Vector3(velocity.x, 0.0f, velocity.z).length();
}

// y dropped, normalised when long enough.
inline Ogre::Vector3 flat(const Ogre::Vector3& v) {
    Ogre::Vector3 result(v.x, 0.0f, v.z);
    const float length = result.length();
    if (length > 1e-8f)
        result /= length;
    return result;
}

inline float halfDepth(const Ogre::AxisAlignedBox& box) {
    if (box.isInfinite())
        return std::numeric_limits<float>::infinity();
    if (box.isNull())
        return 0.0f;
    return box.getHalfSize().z;
}

}  // namespace DrivingRoutines
