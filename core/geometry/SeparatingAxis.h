#pragma once

#include "core/MathUtil.h"

#include <OgreAxisAlignedBox.h>
#include <OgreMatrix4.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstddef>

// Interval arithmetic of the separating-axis tests, and the tests that push a
// round body out of an oriented box. Intervals are (min, max) pairs given in
// order; nothing here sorts them. The first interval is the fixed one, the
// second the one that moves.

// How far the intervals overlap: their common length, or minus the gap between
// them. Intervals that only touch give exactly 0 and meet.
float overlapMeasure(float f0, float f1, float s0, float s1);

// The smaller move that takes (s0, s1) out of (f0, f1), signed by direction;
// equal moves go towards minus.
float intervalMove(float f0, float f1, float s0, float s1);

void boxIntervalX(const Ogre::Vector3& min, const Ogre::Vector3& max, float& lo, float& hi);
void boxIntervalY(const Ogre::Vector3& min, const Ogre::Vector3& max, float& lo, float& hi);
void boxIntervalZ(const Ogre::Vector3& min, const Ogre::Vector3& max, float& lo, float& hi);

// Projections onto an axis, which is not normalised here. An empty list
// leaves min and max as they were.
void projectPointsOnAxis(const Ogre::Vector3* points, std::size_t count, const Ogre::Vector3& axis,
                         float& min, float& max);
void projectQuadOnAxis(const Ogre::Vector3& p0, const Ogre::Vector3& p1, const Ogre::Vector3& p2,
                       const Ogre::Vector3& p3, const Ogre::Vector3& axis, float& min, float& max);
// The x-z rectangle spanned by c0 and c1, at the height of c0.
void projectRectXZOnAxis(const Ogre::Vector3& c0, const Ogre::Vector3& c1, const Ogre::Vector3& axis,
                         float& min, float& max);

// When the intervals meet: pen is the smaller move of (s0, s1) out of (f0, f1)
// and other the move the other way. When they do not, pen holds the negative
// overlap measure and other is untouched.
bool intervalPenetration(float f0, float f1, float s0, float s1, float& pen, float& other);

// A round body of the given radius about p, taken as its bounding square,
// against the x-z rectangle lo-hi: false at the first separated axis (x, then
// z), else the square's penetration on each axis.
bool squarePenetrationXZ(const Ogre::Vector3& lo, const Ogre::Vector3& hi, const Ogre::Vector3& p,
                         float radius, float& penX, float& penZ);

// Bounds included; y is ignored.
bool pointWithinXZ(const Ogre::Vector3& p, const Ogre::Vector3& lo, const Ogre::Vector3& hi);
bool pointWithinBoxXZ(const Ogre::Vector3& p, const Ogre::AxisAlignedBox& box);
bool rectsOverlapXZ(const Ogre::Vector3& aLo, const Ogre::Vector3& aHi, const Ogre::Vector3& bLo,
                    const Ogre::Vector3& bHi);

// Circle against an oriented box in the box's local x-z. Near a face the circle
// counts as its bounding square, near a corner as the true circle. normal is
// in the world (turned by the box's orientation).
bool circleHitsOrientedBoxXZ(const Ogre::Vector3& centre, float radius, const Ogre::Vector3& lo,
                             const Ogre::Vector3& hi, const Ogre::Quaternion& orientation,
                             const Ogre::Matrix4& worldToLocal, Ogre::Vector3& normal,
                             float& depth);
bool circleHitsOrientedBoxXZ(float radius, const Ogre::Vector3& centre,
                             const Ogre::AxisAlignedBox& box, const Ogre::Quaternion& orientation,
                             const Ogre::Matrix4& worldToLocal, Ogre::Vector3& normal,
                             float& depth);

// Sphere, as its bounding cube in box space, against an oriented box. A step
// height above 0 lets a body whose y penetration is below it be lifted onto
// the box however short the side push; pass -1 for no step rule.
bool sphereHitsOrientedBox(float radius, const Ogre::Vector3& centre, const Ogre::AxisAlignedBox& box,
                           const Ogre::Quaternion& orientation, const Ogre::Matrix4& worldToLocal,
                           float stepHeight, Ogre::Vector3& normal, float& depth);

// As sphereHitsOrientedBox for a body standing on the ground: only the centre's
// height counts, and the box reaches down to -10000 so that a body is never
// pushed under it. axis is 0 (x), 1 (y) or 2 (z).
bool sphereHitsGroundedBox(float radius, const Ogre::Vector3& centre, const Ogre::AxisAlignedBox& box,
                           const Ogre::Quaternion& orientation, const Ogre::Matrix4& worldToLocal,
                           float stepHeight, Ogre::Vector3& normal, float& depth, int& axis);
