#pragma once

#include <OgreAxisAlignedBox.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <utility>

// Small single-precision helpers of the inner loops. y is up; the ground
// plane is x-z.

// The point of segment a-b nearest to p; a for a segment of zero length.
Ogre::Vector3 closestPointOnSegment(const Ogre::Vector3& a, const Ogre::Vector3& b, const Ogre::Vector3& p);
// v divided by its length when that exceeds 1e-8, else v as it is: a
// direction too short to trust is left alone rather than blown up.
Ogre::Vector3 normalisedIfLong(const Ogre::Vector3& v);
// Halves go away from zero: 2.5 gives 3, -2.5 gives -3.
int32_t roundToNearest(float x);
// An infinity, as a sum or product of finite amounts that overflowed gives,
// held at the largest finite value of its sign; anything else unchanged.
// Amounts that are stored and added up again (experience, rank points)
// pass through it so that they stay finite.
float saturateToFinite(float value);
// Distance on the ground plane.
float distanceXZ(const Ogre::Vector3& a, const Ogre::Vector3& b);
float lengthXZManhattan(const Ogre::Vector3& v);
float lengthManhattan(const Ogre::Vector3& v);
float maxAbsXZ(const Ogre::Vector3& v);
float maxAbsComponent(const Ogre::Vector3& v);
// Bit for bit: what is worked out from a vector is the same again only for
// the same bits (0 and -0 compare equal but may turn out otherwise).
bool sameBits(const Ogre::Vector3& a, const Ogre::Vector3& b);
// Faces count as inside; y is ignored.
bool boxContainsXZ(const Ogre::AxisAlignedBox& box, const Ogre::Vector3& p);
// Boxes that only touch overlap; y is ignored.
bool boxesOverlapXZ(const Ogre::AxisAlignedBox& a, const Ogre::AxisAlignedBox& b);
// The rotation that turns (-1, 0, 0) onto the direction; the fallback when
// the direction is too short to trust.
Ogre::Quaternion orientationFromDirection(Ogre::Vector3 direction, const Ogre::Quaternion& fallback);
// Sort order of scored candidates, highest score first; a score that is not a
// number never comes before another.
// Takes (candidate, score) pairs of any candidate type.
inline constexpr auto higherScoreFirst = [](const auto& a, const auto& b) { return a.second > b.second; };
