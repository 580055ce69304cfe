/*
 * Measures how intervals overlap along an axis and builds on that to push a round body out of an
 * oriented box. A test takes the body's centre into box space, checks the axes in turn and returns
 * false at the first gap; otherwise it picks a push direction and turns it into the world with the
 * box's orientation. overlapMeasure decides whether two intervals meet and intervalMove how far
 * the second must travel to leave the first, so the second is called only after the first has
 * answered 0 or more. Outputs of the box tests are written last, once a contact is certain.
 */
#include "core/geometry/SeparatingAxis.h"

#include <OgreMath.h>

#include <algorithm>
#include <cmath>

namespace {

// Lowest point a grounded box is taken to reach.
const float GROUNDED_BOX_BOTTOM = -10000.0f;

// Round body against an oriented box with the bounding cube of the body; see
// sphereHitsOrientedBox and sphereHitsGroundedBox.
bool sphereHitsBox(float radius, const Ogre::Vector3& centre, const Ogre::AxisAlignedBox& box,
                   const Ogre::Quaternion& orientation, const Ogre::Matrix4& worldToLocal,
                   float stepHeight, bool grounded, Ogre::Vector3& normal, float& depth, int& axis) {
    const Ogre::Vector3 p = worldToLocal * centre;
    const Ogre::Vector3& lo = box.getMinimum();
    const Ogre::Vector3& hi = box.getMaximum();

    if (overlapMeasure(lo.x, hi.x, p.x - radius, p.x + radius) < 0)
        return false;
    const float penX = intervalMove(lo.x, hi.x, p.x - radius, p.x + radius);
    if (overlapMeasure(lo.z, hi.z, p.z - radius, p.z + radius) < 0)
        return false;
    const float penZ = intervalMove(lo.z, hi.z, p.z - radius, p.z + radius);

    // A grounded body is a single height, not a span. With the box top at 2 and the centre at 1.7
    // the move up is 0.3 and the move down about 10001.7, so up wins.
    const float bottom = grounded ? GROUNDED_BOX_BOTTOM : lo.y;
    const float bodyLo = grounded ? p.y : p.y - radius;
    const float bodyHi = grounded ? p.y : p.y + radius;
    if (overlapMeasure(bottom, hi.y, bodyLo, bodyHi) < 0)
        return false;
    const float penY = intervalMove(bottom, hi.y, bodyLo, bodyHi);

    const float ax = std::abs(penX), az = std::abs(penZ), ay = std::abs(penY);
    // Within a step of the top, lifting onto the box beats any side push.
    const float compared = (stepHeight > 0 && ay < stepHeight) ? 0.0f : ay;
    // A side push must be strictly shorter than the vertical one to win, and z beats x on a tie.
    // When the step rule has set compared to 0, no side push can be below it: with a step of 0.5,
    // a y penetration of 0.3 is chosen over an x penetration of 0.1.
    if (az <= ax)
        axis = az < compared ? 2 : 1;
    else
        axis = ax < compared ? 0 : 1;

    float pen;
    Ogre::Vector3 unit;
    switch (axis) {
    case 0:
        pen = penX;
        unit = Ogre::Vector3::UNIT_X;
        break;
    case 2:
        pen = penZ;
        unit = Ogre::Vector3::UNIT_Z;
        break;
    default:
        pen = penY;
        unit = Ogre::Vector3::UNIT_Y;
        break;
    }
    // The box is the fixed interval, so pen is already the body's own move and keeps its sign.
    // Bodies that only touch still count, with depth 0 and a zero normal, as Sign gives 0 for 0.
    // The depth stays in box units, since only the direction is turned.
    normal = orientation * (Ogre::Math::Sign(pen) * unit);
    depth = std::abs(pen);
    return true;
}

}  // namespace

// Inside another interval the result is the common length, not the way out: (4, 5) in (0, 10)
// measures 1, while intervalMove needs -5 to free it. A gap comes out negative, so (0, 2) and (5,
// 6) give -3.
float overlapMeasure(float f0, float f1, float s0, float s1) {
    // Equal to |f1 - f0| + |s1 - s0| - |max(f1, s1) - min(f0, s0)| for ordered
    // intervals, but with one rounding only, so touching gives exactly 0 even
    // far from the origin.
    return std::min(f1, s1) - std::max(f0, s0);
}

// Meaningful only for intervals that meet; for separated ones the absolute values hide the gap and
// a move is still returned. (8, 12) leaves (0, 10) by +2 rather than by -12.
float intervalMove(float f0, float f1, float s0, float s1) {
    const float plus = std::abs(s0 - f1);
    const float minus = std::abs(s1 - f0);
    return minus > plus ? plus : -minus;
}

// Vectors of length 1e-8 or less come back unchanged to avoid dividing by almost nothing, so
// callers cannot count on a unit result. A vector that is not a number also passes through, which
// extremeDirections uses to detect it.
Ogre::Vector3 normalisedIfLong(const Ogre::Vector3& v) {
    const float length = v.length();
    return length > 1e-8f ? v / length : v;
}

void boxIntervalX(const Ogre::Vector3& min, const Ogre::Vector3& max, float& lo, float& hi) {
    lo = min.x;
    hi = max.x;
}

void boxIntervalY(const Ogre::Vector3& min, const Ogre::Vector3& max, float& lo, float& hi) {
    lo = min.y;
    hi = max.y;
}

void boxIntervalZ(const Ogre::Vector3& min, const Ogre::Vector3& max, float& lo, float& hi) {
    lo = min.z;
    hi = max.z;
}

void projectPointsOnAxis(const Ogre::Vector3* points, std::size_t count, const Ogre::Vector3& axis,
                         float& min, float& max) {
    if (count == 0)
        return;
    // Starting from the first point instead of a fixed bound keeps the result right for
    // coordinates of any size. The results scale with the length of axis, so they are distances
    // only for a unit axis.
    float lo = points[0].dotProduct(axis);
    float hi = lo;
    for (std::size_t i = 1; i < count; ++i) {
        const float d = points[i].dotProduct(axis);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    min = lo;
    max = hi;
}

void projectQuadOnAxis(const Ogre::Vector3& p0, const Ogre::Vector3& p1, const Ogre::Vector3& p2,
                       const Ogre::Vector3& p3, const Ogre::Vector3& axis, float& min, float& max) {
    const Ogre::Vector3 points[4] = {p0, p1, p2, p3};
    projectPointsOnAxis(points, 4, axis, min, max);
}

void projectRectXZOnAxis(const Ogre::Vector3& c0, const Ogre::Vector3& c1, const Ogre::Vector3& axis,
                         float& min, float& max) {
    // The two remaining corners are made by swapping one coordinate at a time. For an axis that
    // lies flat in x-z, heights drop out of the dot products.
    projectQuadOnAxis(c0, Ogre::Vector3(c1.x, c0.y, c0.z), Ogre::Vector3(c0.x, c0.y, c1.z), c1, axis,
                      min, max);
}

bool intervalPenetration(float f0, float f1, float s0, float s1, float& pen, float& other) {
    pen = overlapMeasure(f0, f1, s0, s1);
    if (pen < 0)
        return false;
    // The choice is the same as in intervalMove, ties included, but the rejected move is kept with
    // its sign. For (0, 10) and (8, 12), pen is 2 and other is -12.
    const float minus = std::abs(s1 - f0);
    const float plus = std::abs(s0 - f1);
    if (minus > plus) {
        pen = plus;
        other = -minus;
    } else {
        pen = -minus;
        other = plus;
    }
    return true;
}

bool pointWithinXZ(const Ogre::Vector3& p, const Ogre::Vector3& lo, const Ogre::Vector3& hi) {
    // The point is an interval of no length, so the measure is 0 or more exactly when it lies
    // between the bounds. For bounds 0 and 4, a point at 4 gives 0 and one at 5 gives -1.
    return overlapMeasure(lo.x, hi.x, p.x, p.x) >= 0 && overlapMeasure(lo.z, hi.z, p.z, p.z) >= 0;
}

bool pointWithinBoxXZ(const Ogre::Vector3& p, const Ogre::AxisAlignedBox& box) {
    return pointWithinXZ(p, box.getMinimum(), box.getMaximum());
}

bool rectsOverlapXZ(const Ogre::Vector3& aLo, const Ogre::Vector3& aHi, const Ogre::Vector3& bLo,
                    const Ogre::Vector3& bHi) {
    return overlapMeasure(aLo.x, aHi.x, bLo.x, bHi.x) >= 0 &&
           overlapMeasure(aLo.z, aHi.z, bLo.z, bHi.z) >= 0;
}

bool circleHitsOrientedBoxXZ(const Ogre::Vector3& centre, float radius, const Ogre::Vector3& lo,
                             const Ogre::Vector3& hi, const Ogre::Quaternion& orientation,
                             const Ogre::Matrix4& worldToLocal, Ogre::Vector3& normal,
                             float& depth) {
    const Ogre::Vector3 p = worldToLocal * centre;
    if (overlapMeasure(lo.x, hi.x, p.x - radius, p.x + radius) < 0)
        return false;
    const float penX = intervalMove(lo.x, hi.x, p.x - radius, p.x + radius);
    if (overlapMeasure(lo.z, hi.z, p.z - radius, p.z + radius) < 0)
        return false;
    const float penZ = intervalMove(lo.z, hi.z, p.z - radius, p.z + radius);

    Ogre::Vector3 local;
    float localDepth;
    // Level with a side of the box on either axis, the nearest way out is straight through a face,
    // so the square's penetrations serve; z is taken on a tie.
    if ((lo.x <= p.x && p.x <= hi.x) || (lo.z <= p.z && p.z <= hi.z)) {
        if (std::abs(penX) < std::abs(penZ)) {
            local = Ogre::Vector3(Ogre::Math::Sign(penX), 0, 0);
            localDepth = std::abs(penX);
        } else {
            local = Ogre::Vector3(0, 0, Ogre::Math::Sign(penZ));
            localDepth = std::abs(penZ);
        }
    } else {
        // Here the centre is outside the box on both axes, so not being below lo means being
        // beyond hi, and the nearest point is a corner.
        const float kx = p.x < lo.x ? lo.x : hi.x;
        const float kz = p.z < lo.z ? lo.z : hi.z;
        local = Ogre::Vector3(p.x - kx, 0, p.z - kz);
        const float d = local.length();
        if (d > 1e-8f)
            local /= d;
        // The square test passes bodies whose true circle misses the corner. With the corner at
        // (1, 1) and the centre at (1.6, 1.8), d is 1: radius 1 gives depth 0 and no contact,
        // radius 1.25 gives depth 0.25 along (0.6, 0.8).
        localDepth = radius - d;
        if (localDepth <= 0)
            return false;
    }
    normal = orientation * local;
    depth = localDepth;
    return true;
}

// Takes radius before centre, the reverse of the overload it forwards to.
bool circleHitsOrientedBoxXZ(float radius, const Ogre::Vector3& centre,
                             const Ogre::AxisAlignedBox& box, const Ogre::Quaternion& orientation,
                             const Ogre::Matrix4& worldToLocal, Ogre::Vector3& normal,
                             float& depth) {
    return circleHitsOrientedBoxXZ(centre, radius, box.getMinimum(), box.getMaximum(), orientation,
                                   worldToLocal, normal, depth);
}

bool sphereHitsOrientedBox(float radius, const Ogre::Vector3& centre, const Ogre::AxisAlignedBox& box,
                           const Ogre::Quaternion& orientation, const Ogre::Matrix4& worldToLocal,
                           float stepHeight, Ogre::Vector3& normal, float& depth) {
    int axis;
    // The chosen axis is dropped here; callers that need it have only the grounded variant.
    return sphereHitsBox(radius, centre, box, orientation, worldToLocal, stepHeight, false, normal,
                         depth, axis);
}

bool sphereHitsGroundedBox(float radius, const Ogre::Vector3& centre, const Ogre::AxisAlignedBox& box,
                           const Ogre::Quaternion& orientation, const Ogre::Matrix4& worldToLocal,
                           float stepHeight, Ogre::Vector3& normal, float& depth, int& axis) {
    return sphereHitsBox(radius, centre, box, orientation, worldToLocal, stepHeight, true, normal,
                         depth, axis);
}
