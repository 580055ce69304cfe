/*
 * Builds a chain of wall pieces and answers questions about it on the ground plane: which side a
 * point is on, where to cross, and how to pass an end. Pieces must be added in chain order,
 * because each new one shares its joint corners with the one before. Once the chain is complete
 * and its closed flag is set, computeSideHeights samples the ground beside the pieces. Until then
 * the side heights are zero and the line counts as crossable from neither side.
 */
#include "world/TrenchLine.h"

#include "core/Log.h"
#include "core/MathUtil.h"
#include "world/BlockGrid.h"
#include "world/StaticObject.h"

#include <OgreAxisAlignedBox.h>
#include <OgreMath.h>
#include <OgrePlane.h>
#include <OgreRay.h>

#include <algorithm>
#include <limits>
#include <string>

namespace {

// sin 45 degrees: the end corners of a lone segment point diagonally out.
const float DIAGONAL = 0.70710677f;
// How far beside a corner or a crossing a mover aims.
const float PASSING_OFFSET = 2.0f;

// Turns the object's flattened x axis a quarter turn about y: a direction of (1, 0, 0) gives (0,
// 0, 1). This matches the object's local +z side as long as the object is only turned about the
// vertical.
Ogre::Vector3 positiveNormalOf(const StaticObject* object) {
    Ogre::Vector3 d = object->getOrientation() * Ogre::Vector3::UNIT_X;
    return Ogre::Vector3(-d.z, 0.0f, d.x);
}

Ogre::Vector3 onGround(Ogre::Vector3 v) {
    v.y = 0.0f;
    return v;
}

}  // namespace

void TrenchLine::addSegment(StaticObject* object) {
    const Ogre::Quaternion& q = object->getOrientation();
    TrenchLineSegment segment;
    segment.object = object;
    segment.endCornerPositive = q * Ogre::Vector3(DIAGONAL, 0.0f, DIAGONAL);
    segment.endCornerNegative = q * Ogre::Vector3(DIAGONAL, 0.0f, -DIAGONAL);
    // The first piece has no neighbour, so its start gets diagonal corners. Its end corners are
    // diagonal too, but are replaced as soon as another piece joins on.
    if (mSegments.empty()) {
        segment.startCornerPositive = q * Ogre::Vector3(-DIAGONAL, 0.0f, DIAGONAL);
        segment.startCornerNegative = q * Ogre::Vector3(-DIAGONAL, 0.0f, -DIAGONAL);
    } else {
        // A joint's corners point along the bisector of the two side normals.
        TrenchLineSegment& previous = mSegments.back();
        // The mean is not brought back to length 1. Two pieces in a straight line keep length 1,
        // while normals (0, 0, 1) and (1, 0, 0) give (0.5, 0, 0.5), so the passing offset of 2
        // shrinks to about 1.41 at a right angle.
        Ogre::Vector3 a = 0.5f * (positiveNormalOf(previous.object) + positiveNormalOf(object));
        previous.endCornerPositive = a;
        previous.endCornerNegative = -a;
        segment.startCornerPositive = a;
        segment.startCornerNegative = -a;
    }
    mSegments.push_back(segment);
}

Ogre::Vector3 TrenchLine::getSegmentDirection(int32_t index) const {
    return getSegmentObject(index)->getOrientation() * Ogre::Vector3::UNIT_X;
}

Ogre::Vector3 TrenchLine::getSegmentSideNormal(int32_t index) const {
    return positiveNormalOf(getSegmentObject(index));
}

bool TrenchLine::isEndSegment(int32_t index) const {
    if (mClosed)
        return false;
    return index == 0 || index == getSegmentCount() - 1;
}

bool TrenchLine::touchesBox(const Ogre::AxisAlignedBox& box) const {
    for (const TrenchLineSegment& segment : mSegments) {
        if (segment.object->getWorldBox().intersects(box))
            return true;
    }
    return false;
}

float TrenchLine::getHalfLength(int32_t index) const {
    const Ogre::AxisAlignedBox& box = getSegmentObject(index)->getLocalBox();
    if (box.isNull())
        return 0.0f;
    if (box.isInfinite())
        return std::numeric_limits<float>::infinity();
    return 0.5f * (box.getMaximum().x - box.getMinimum().x);
}

// Steps half the length either way from the object's origin, which therefore has to lie midway
// along the piece.
Ogre::Vector3 TrenchLine::getEndPoint(int32_t index, bool atEnd) const {
    float h = getHalfLength(index);
    return getSegmentObject(index)->getTransform() * Ogre::Vector3(atEnd ? h : -h, 0.0f, 0.0f);
}

Ogre::Vector3 TrenchLine::getSideEdgePoint(int32_t index, bool withOffset, bool positiveSide, bool atEnd) const {
    // In a line of four pieces, index 7 becomes 3 and -2 becomes 0. The line must hold at least
    // one piece, since an empty one still yields index 0.
    index = std::max(0, std::min(index, getSegmentCount() - 1));
    Ogre::Vector3 point = getEndPoint(index, atEnd);
    if (withOffset) {
        const TrenchLineSegment& segment = mSegments[size_t(index)];
        const Ogre::Vector3& corner = atEnd ? (positiveSide ? segment.endCornerPositive : segment.endCornerNegative)
                                            : (positiveSide ? segment.startCornerPositive
                                                            : segment.startCornerNegative);
        point += PASSING_OFFSET * corner;
    }
    return point;
}

bool TrenchLine::isOnPositiveSide(int32_t index, const Ogre::Vector3& position) const {
    Ogre::Vector3 v = normalisedIfLong(onGround(position - getEndPoint(index, false)));
    // Only the sign matters here, so the length of v has no influence. A point exactly on the line
    // counts as positive.
    return v.dotProduct(getSegmentSideNormal(index)) >= 0.0f;
}

Ogre::Vector3 TrenchLine::getCrossingPoint(int32_t index, const Ogre::Vector3& from, const Ogre::Vector3& to,
                                           bool negativeSide) const {
    Ogre::Vector3 a = onGround(getEndPoint(index, false));
    Ogre::Vector3 b = onGround(getEndPoint(index, true));
    Ogre::Vector3 u = (b - a).normalisedCopy();
    Ogre::Vector3 p(-u.z, 0.0f, u.x);
    Ogre::Vector3 start = onGround(from);
    Ogre::Ray ray(start, onGround(to - from).normalisedCopy());
    // The segment is treated as an endless line, so the crossing may lie beyond its ends. For a
    // segment from (0, 0, 0) to (10, 0, 0), going from (3, 0, -5) to (3, 0, 5) hits (3, 0, 0) and
    // returns (3, 0, 2), or (3, 0, -2) for the negative side.
    std::pair<bool, float> hit = Ogre::Math::intersects(ray, Ogre::Plane(p, a));
    // The ray misses when the mover goes parallel to the line or away from it. The start point
    // projected onto the line then serves as the crossing.
    Ogre::Vector3 c = hit.first ? ray.getPoint(hit.second) : a + u * (start - a).dotProduct(u);
    return negativeSide ? c - p * PASSING_OFFSET : c + p * PASSING_OFFSET;
}

Ogre::Vector3 TrenchLine::getNearestSidePoint(const Ogre::Vector3& position, bool positiveSide) const {
    Ogre::Vector3 best = position;
    float bestDistance = 0.0f;
    for (int32_t i = 0; i < getSegmentCount(); ++i) {
        Ogre::Vector3 a = onGround(getSideEdgePoint(i, true, positiveSide, false));
        Ogre::Vector3 b = onGround(getSideEdgePoint(i, true, positiveSide, true));
        Ogre::Vector3 closest = closestPointOnSegment(a, b, position);
        float dx = closest.x - position.x;
        float dz = closest.z - position.z;
        float distance = dx * dx + dz * dz;
        // The first piece is taken unconditionally, because bestDistance starts at 0 and nothing
        // could beat it. A line without pieces returns the position unchanged.
        if (i == 0 || distance < bestDistance) {
            best = onGround(closest);
            bestDistance = distance;
        }
    }
    return best;
}

Ogre::Vector3 TrenchLine::getEndTargetPosition(int32_t index, bool sideBefore, const Ogre::Vector3& position,
                                               bool sideAfter) const {
    // An inner piece has no free end to walk around, so asking for one is a fatal error.
    if (index != 0 && index != getSegmentCount() - 1) {
        log("CHECK: trench line end target position error");
        fatalError();
    }
    float h = getHalfLength(index);
    // In the object's local frame the ends lie at x = -h and x = h. With a half length of 3, a
    // mover at local x 4 is past the end and aims for the corner on its goal's side. A one-piece
    // line is handled by its start.
    Ogre::Vector3 local = getSegmentObject(index)->getInverseTransform() * position;
    if (index != 0) {
        bool pastEnd = local.x > h;
        return getSideEdgePoint(index, true, pastEnd ? sideAfter : sideBefore, true);
    }
    bool pastStart = local.x < -h;
    return getSideEdgePoint(0, true, pastStart ? sideAfter : sideBefore, false);
}

bool TrenchLine::isClimbableAt(int32_t index, bool positiveSide) const {
    if (!mClimbable)
        return false;
    if (index < 0 || index >= getSegmentCount()) {
        log("ERROR, querying wall climbability at index " + std::to_string(index) + ", but size is " +
            std::to_string(getSegmentCount()));
        fatalError();
    }
    const TrenchLineSegment& segment = mSegments[size_t(index)];
    float ground = positiveSide ? segment.sideHeightPositive : segment.sideHeightNegative;
    // With ground at 1 the limit is 4.5: a top at 4 can be climbed, one at 5 cannot. The answer
    // depends on side heights that computeSideHeights has filled in.
    return ground + CLIMB_HEIGHT > segment.object->getTopHeight();
}

void TrenchLine::computeSideHeights(const BlockGrid& grid) {
    if (mClosed) {
        if (mSegments.empty()) {
            log("ERROR, wall line has 0 size");
            fatalError();
        }
        TrenchLineSegment& first = mSegments.front();
        TrenchLineSegment& last = mSegments.back();
        // While the chain was built, the ring's first start and last end kept their diagonal
        // corners. Here they get the same averaged corner as an inner joint.
        Ogre::Vector3 a = 0.5f * (positiveNormalOf(last.object) + positiveNormalOf(first.object));
        first.startCornerPositive = a;
        first.startCornerNegative = -a;
        last.endCornerPositive = a;
        last.endCornerNegative = -a;
    }
    for (TrenchLineSegment& segment : mSegments) {
        const StaticObject* object = segment.object;
        const Ogre::Vector3& position = object->getPosition();
        const Ogre::Quaternion& q = object->getOrientation();
        WorldBlock* block = grid.getBlockAt(position);
        // The ground is sampled one unit to each side of the object's position, not along its
        // whole length. Both samples use the block found at that position.
        segment.sideHeightPositive =
            grid.getGroundHeightWithObject(position + q * Ogre::Vector3::UNIT_Z, block, nullptr);
        segment.sideHeightNegative = grid.getGroundHeightWithObject(
            position + q * Ogre::Vector3::NEGATIVE_UNIT_Z, block, nullptr);
    }
    // Cleared first so that a repeated call does not keep an old result. The side heights must be
    // filled by now, as isClimbableAt reads them.
    mCrossableFromPositive = false;
    mCrossableFromNegative = false;
    for (int32_t i = 0; i < getSegmentCount(); ++i) {
        bool ladder = mSegments[size_t(i)].object->hasLadders();
        // One passable piece makes the whole line crossable from that side. A ladder counts for
        // both sides, even when climbing is switched off for the line.
        mCrossableFromPositive = mCrossableFromPositive || ladder || isClimbableAt(i, true);
        mCrossableFromNegative = mCrossableFromNegative || ladder || isClimbableAt(i, false);
    }
}
