/*
 * Stateless geometry and number helpers that work on their arguments alone. They guard the spots
 * where plain arithmetic would break down: division by a zero length, casts of floats that no int
 * can hold, and directions too short to give a rotation. The ground plane tests read x and z and
 * leave y out.
 */
#include "core/MathUtil.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

Ogre::Vector3 closestPointOnSegment(const Ogre::Vector3& a, const Ogre::Vector3& b, const Ogre::Vector3& p) {
    Ogre::Vector3 segment = b - a;
    float squaredLength = segment.dotProduct(segment);
    // A segment whose ends coincide would make the division below 0 / 0.
    if (squaredLength <= 0.0f)
        return a;
    // t is the place of p's projection along the segment, 0 at a and 1 at b. With a at 0, b at x =
    // 4 and p at x = 6, t is 24 / 16 = 1.5 and is clamped to 1, which gives b.
    float t = segment.dotProduct(p - a) / squaredLength;
    t = std::min(std::max(t, 0.0f), 1.0f);
    return a + segment * t;
}

Ogre::Vector3 normalisedIfLong(const Ogre::Vector3& v) {
    const float length = v.length();
    return length > 1e-8f ? v / length : v;
}

int32_t roundToNearest(float x) {
    // Values can come from scripts and peers: outside the int range (or NaN)
    // the cast would be undefined, so they saturate (NaN gives 0).
    if (std::isnan(x))
        return 0;
    // The cast below cuts towards zero, so half is added away from zero first: 2.4 becomes 2.9 and
    // gives 2, -2.5 becomes -3.
    const float rounded = x >= 0.0f ? x + 0.5f : x - 0.5f;
    // The largest int has no exact float, so the test is against 2 to the power 31, which has one.
    if (rounded >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (rounded <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(rounded);
}

float saturateToFinite(float value) {
    // NaN is not an infinity and passes through unchanged.
    if (std::isinf(value))
        return std::copysign(std::numeric_limits<float>::max(), value);
    return value;
}

float distanceXZ(const Ogre::Vector3& a, const Ogre::Vector3& b) { return Ogre::Vector2(a.x - b.x, a.z - b.z).length(); }

float lengthXZManhattan(const Ogre::Vector3& v) { return std::fabs(v.x) + std::fabs(v.z); }

float lengthManhattan(const Ogre::Vector3& v) { return (std::fabs(v.x) + std::fabs(v.z)) + std::fabs(v.y); }

float maxAbsXZ(const Ogre::Vector3& v) { return std::max(std::fabs(v.x), std::fabs(v.z)); }

bool sameBits(const Ogre::Vector3& a, const Ogre::Vector3& b) {
    return std::memcmp(a.ptr(), b.ptr(), 3 * sizeof(float)) == 0;
}

float maxAbsComponent(const Ogre::Vector3& v) {
    return std::max(std::max(std::fabs(v.x), std::fabs(v.y)), std::fabs(v.z));
}

bool boxContainsXZ(const Ogre::AxisAlignedBox& box, const Ogre::Vector3& p) {
    const Ogre::Vector3& min = box.getMinimum();
    const Ogre::Vector3& max = box.getMaximum();
    return min.x <= p.x && p.x <= max.x && min.z <= p.z && p.z <= max.z;
}

bool boxesOverlapXZ(const Ogre::AxisAlignedBox& a, const Ogre::AxisAlignedBox& b) {
    const Ogre::Vector3& aMin = a.getMinimum();
    const Ogre::Vector3& aMax = a.getMaximum();
    const Ogre::Vector3& bMin = b.getMinimum();
    const Ogre::Vector3& bMax = b.getMaximum();
    // The boxes are apart when one starts beyond the other's end on either axis. Spans 0 to 2 and
    // 2 to 5 are not apart, as 2 > 2 is false.
    return !(bMin.x > aMax.x || bMin.z > aMax.z || aMin.x > bMax.x || aMin.z > bMax.z);
}

Ogre::Quaternion orientationFromDirection(Ogre::Vector3 direction, const Ogre::Quaternion& fallback) {
    float length = direction.length();
    if (length > 1e-8f)
        direction /= length;
    // The length is the one measured before the division, so (0.01, 0, 0) still yields the
    // fallback. For (1, 0, 0), exactly opposite to the start direction, no single shortest turn
    // exists, and UNIT_Y is given as the axis for the half turn.
    if (length > 0.02f)
        return Ogre::Vector3::NEGATIVE_UNIT_X.getRotationTo(direction, Ogre::Vector3::UNIT_Y);
    return fallback;
}

