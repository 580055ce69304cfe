#include "world/StaticObject.h"

#include "core/geometry/Directions.h"
#include "core/geometry/ProbeTests.h"
#include "factions/CoverSpot.h"

// What a static object offers a soldier looking for cover.

namespace {

// Objects at least this transparent count as full cover unless strict.
const float SEE_THROUGH_COVER_LIMIT = 0.4f;
// A spot is offered only behind objects that stop at least this much.
const float MIN_SPOT_PROTECTION = 0.9f;

}  // namespace

float StaticObject::getCoverProtection(bool strict) const {
    if (!isTransparent())
        return 1.0f;
    if (mSeeThrough || mTransparency < SEE_THROUGH_COVER_LIMIT || strict)
        return 1.0f - mTransparency;
    return 1.0f;
}

bool StaticObject::findCoverSpot(const Ogre::Vector3& reference, CoverSpot& spot, bool strict) const {
    if (mShapeType != SHAPE_BOX)
        return false;
    if (mSeeThrough) {
        if (!hasCoverHeight())
            return false;
    } else if (getCoverProtection(strict) < MIN_SPOT_PROTECTION) {
        return false;
    }
    if (isLowObstacle())
        return false;
    const Ogre::Vector3 direction = groundPlaneDirection(mPosition - reference);
    const Ogre::Vector3 axis = perpendicularXZ(direction);
    const Ogre::Vector3 offset(reference.x, 0.0f, reference.z);
    Ogre::Vector3 cornerA = Ogre::Vector3::ZERO;
    Ogre::Vector3 cornerB = Ogre::Vector3::ZERO;
    extremeDirections(mCorners[0] - offset, mCorners[1] - offset, mCorners[2] - offset, mCorners[3] - offset, axis,
                      cornerA, cornerB);
    cornerA += offset;
    cornerB += offset;
    cornerA.y = cornerB.y = mSeeThrough ? mCoverHeight : mPosition.y;
    spot.cornerA = cornerA;
    spot.cornerB = cornerB;
    spot.direction = direction;
    spot.reference = reference;
    spot.top = mSeeThrough ? mPosition.y : mTopHeight;
    spot.object = const_cast<StaticObject*>(this);
    return true;
}
