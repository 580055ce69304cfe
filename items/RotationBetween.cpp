/*
 * Builds rotations from a dot and a cross product, without trigonometry in the general case; equal
 * and opposite directions leave early because the general formula needs a usable cross product.
 */
#include "items/RotationBetween.h"

#include "core/MathUtil.h"

#include <OgreMath.h>

#include <cmath>

Ogre::Quaternion rotationBetween(Ogre::Vector3 from, Ogre::Vector3 to, const Ogre::Vector3& fallbackAxis) {
    from = normalisedIfLong(from);
    to = normalisedIfLong(to);
    float dot = from.dotProduct(to);
    if (dot >= 1.0f)
        return Ogre::Quaternion::IDENTITY;
    Ogre::Quaternion result;
    // Close to opposite, the cross product and s both shrink towards zero, so the division further
    // down would give no reliable axis.
    if (dot < 1e-6f - 1.0f) {
        if (fallbackAxis != Ogre::Vector3::ZERO) {
            result.FromAngleAxis(Ogre::Radian(Ogre::Math::PI), fallbackAxis);
        } else {
            Ogre::Vector3 axis = Ogre::Vector3::UNIT_X.crossProduct(from);
            if (axis.squaredLength() < 1e-12f)
                axis = Ogre::Vector3::UNIT_Y.crossProduct(from);
            axis.normalise();
            result.FromAngleAxis(Ogre::Radian(Ogre::Math::PI), axis);
        }
        return result;
    }
    // s is twice the cosine of half the angle. At 90 degrees dot is 0, s is 1.414, w becomes 0.707
    // and the axis part has length 1 / 1.414 = 0.707.
    float s = std::sqrt((1.0f + dot) * 2.0f);
    Ogre::Vector3 axis = from.crossProduct(to) / s;
    result = Ogre::Quaternion(s * 0.5f, axis.x, axis.y, axis.z);
    result.normalise();
    return result;
}

Ogre::Quaternion orientationAlongVelocity(const Ogre::Vector3& velocity, const Ogre::Quaternion& orientation) {
    // Slower than this a projectile keeps the way it points.
    const float MIN_ALIGN_SPEED = 0.02f;
    if (velocity.length() <= MIN_ALIGN_SPEED)
        return orientation;
    return rotationBetween(Ogre::Vector3::NEGATIVE_UNIT_X, velocity.normalisedCopy(), Ogre::Vector3::UNIT_Y);
}
