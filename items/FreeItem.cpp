#include "items/FreeItem.h"

#include "core/MathUtil.h"

#include <OgreMatrix3.h>

void FreeItem::setOrientationFromDirection(const Ogre::Vector3& direction, const Ogre::Vector3* up) {
    const Ogre::Vector3 forward = normalisedIfLong(direction);
    if (forward.squaredLength() < 1e-12f)
        return;
    mForward = forward;
    Ogre::Vector3 side = up ? up->crossProduct(forward) : Ogre::Vector3::ZERO;
    if (side.squaredLength() < 1e-12f) {
        mOrientation = Ogre::Vector3::UNIT_Z.getRotationTo(forward);
        return;
    }
    side.normalise();
    const Ogre::Vector3 upright = forward.crossProduct(side);
    mOrientation = Ogre::Quaternion(side, upright, forward);
}
