/*
 * Finds where a soldier can stand behind a box or cylinder, and tells whether a box hides a
 * target; the corners, direction, reference and top must be filled in before a spot is queried,
 * since reset zeroes them.
 */
#include "factions/CoverSpot.h"

#include "core/geometry/Directions.h"
#include "core/geometry/Intersections.h"

namespace {

// How far beyond a corner, away from the threat, a soldier takes cover.
const float COVER_POSITION_DEPTH = 2.5f;
// How far beyond a cylinder's side a soldier takes cover.
const float CYLINDER_COVER_DEPTH = 1.5f;

}  // namespace

void CoverSpot::reset() {
    cornerA = Ogre::Vector3::ZERO;
    cornerB = Ogre::Vector3::ZERO;
    direction = Ogre::Vector3::ZERO;
    reference = Ogre::Vector3::ZERO;
    top = 0.0f;
    protection = 1.0f;
    object = nullptr;
}

float CoverSpot::protectionAgainst(const Ogre::Vector3& position, float heightAbovePosition,
                                   float referenceHeight) const {
    float u = 0.0f;
    if (!intersectSegmentsXZ(reference, position, cornerA, cornerB, u))
        return 0.0f;
    // The sight line's height where it crosses the corner line: from 2 at the reference to 1 at
    // the target's top, u = 0.5 gives 1.5. A top of exactly that height still covers.
    const float lineHeight = referenceHeight + u * ((heightAbovePosition + position.y) - referenceHeight);
    if (lineHeight > top)
        return 0.0f;
    return protection;
}

Ogre::Vector3 CoverSpot::getFirstCoverPosition() const {
    return cornerA + COVER_POSITION_DEPTH * direction;
}

Ogre::Vector3 CoverSpot::getSecondCoverPosition() const {
    return cornerB + COVER_POSITION_DEPTH * direction;
}

Ogre::Vector3 coverPointBehindCylinder(const Ogre::Vector3& objectPosition, float radius, const Ogre::Vector3& threat) {
    return objectPosition + (radius + CYLINDER_COVER_DEPTH) * groundPlaneDirection(objectPosition - threat);
}
