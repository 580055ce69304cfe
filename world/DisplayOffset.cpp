/*
 * Eases leftover position and rotation offsets back to nothing, a fixed share per call rather than
 * per second. The damping factor is one value shared by all callers.
 */
#include "world/DisplayOffset.h"

#include <cmath>

namespace {

const float LARGE_OFFSET = 4.0f;
const size_t MAX_POSITION_HISTORY = 239;
float dampingFactor = 0.9f;

float sizeOf(const Ogre::Vector3& v) {
    return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z);
}

}  // namespace

void scaleOrZeroLargeVector(Ogre::Vector3& vector) {
    const float size = sizeOf(vector);
    // The size is a sum of absolute parts, not a length: (3, 1, 1) counts 5 and is zeroed, while
    // (1, 1, 1) counts 3 and becomes 0.9 each.
    if (size > LARGE_OFFSET)
        vector = Ogre::Vector3::ZERO;
    else if (size > 0.0f)
        vector *= dampingFactor;
}

void setVectorDampingFactor(float factor) {
    dampingFactor = factor;
}

float getVectorDampingFactor() {
    return dampingFactor;
}

void copyVectorOrZeroIfLarge(Ogre::Vector3& out, const Ogre::Vector3& in) {
    out = sizeOf(in) > LARGE_OFFSET ? Ogre::Vector3::ZERO : in;
}

void pushFrontPositionHistory(std::vector<Ogre::Vector3>& history, const Ogre::Vector3& position) {
    if (history.size() >= MAX_POSITION_HISTORY)
        history.pop_back();
    history.insert(history.begin(), position);
}

void relaxOrientationTowardIdentity(Ogre::Quaternion& orientation) {
    if (orientation.Dot(Ogre::Quaternion::IDENTITY) < 0.0f) {
        orientation = Ogre::Quaternion::IDENTITY;
        return;
    }
    // Keeps 70 % of the rotation: 40 degrees become 28, then 19.6.
    orientation = Ogre::Quaternion::Slerp(0.7f, Ogre::Quaternion::IDENTITY, orientation, true);
}
