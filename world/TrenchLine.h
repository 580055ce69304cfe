#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <vector>

class BlockGrid;
class StaticObject;

// One piece of a trench line. The corner directions point from the piece's
// ends out to where a mover can pass its corners; the side heights are the
// ground beside the piece, filled once the whole map stands.
struct TrenchLineSegment {
    Ogre::Vector3 endCornerPositive = Ogre::Vector3::ZERO;
    Ogre::Vector3 startCornerPositive = Ogre::Vector3::ZERO;
    Ogre::Vector3 endCornerNegative = Ogre::Vector3::ZERO;
    Ogre::Vector3 startCornerNegative = Ogre::Vector3::ZERO;
    float sideHeightPositive = 0.0f;
    float sideHeightNegative = 0.0f;
    StaticObject* object = nullptr;
};

// An ordered chain of box objects that form one wall, fence, fallen tree or
// contour: which side of it a point is on, where to aim to cross it or walk
// around its ends, and where it can be climbed. The game owns the line and,
// separately, its pieces. A segment runs along its object's local x axis;
// its positive side is the object's local +z side.
class TrenchLine {
public:
    // Climbable where the wall's top is less than this above the ground.
    static constexpr float CLIMB_HEIGHT = 3.5f;

    TrenchLine() = default;
    virtual ~TrenchLine() = default;
    TrenchLine(const TrenchLine&) = delete;
    TrenchLine& operator=(const TrenchLine&) = delete;

    void addSegment(StaticObject* object);
    int32_t getSegmentCount() const { return int32_t(mSegments.size()); }
    StaticObject* getSegmentObject(int32_t index) const { return mSegments[size_t(index)].object; }
    Ogre::Vector3 getSegmentDirection(int32_t index) const;
    Ogre::Vector3 getSegmentSideNormal(int32_t index) const;

    bool isClosed() const { return mClosed; }
    void setClosed(bool on) { mClosed = on; }
    bool isClimbable() const { return mClimbable; }
    void setClimbable(bool on) { mClimbable = on; }
    bool isContour() const { return mContour; }
    void setContour(bool on) { mContour = on; }
    bool isPlatformEdge() const { return mPlatformEdge; }
    void setPlatformEdge(bool on) { mPlatformEdge = on; }
    void setCanGoAroundEnd(bool on) { mCanGoAroundEnd = on; }
    bool canGoAroundEnd() const { return mCanGoAroundEnd; }
    void setCanGoAroundStart(bool on) { mCanGoAroundStart = on; }
    bool canGoAroundStart() const { return mCanGoAroundStart; }
    bool canGoAround(bool atEnd) const { return atEnd ? mCanGoAroundEnd : mCanGoAroundStart; }
    bool canGoAroundBothEnds() const { return mCanGoAroundEnd && mCanGoAroundStart; }
    bool isCrossableFromSide(bool positiveSide) const {
        return positiveSide ? mCrossableFromPositive : mCrossableFromNegative;
    }
    // Never for a closed line.
    bool isEndSegment(int32_t index) const;
    bool touchesBox(const Ogre::AxisAlignedBox& box) const;

    // A segment's start or end point; with the offset moved 2 units out along
    // the corner direction of that end and side. The index is clamped.
    Ogre::Vector3 getSideEdgePoint(int32_t index, bool withOffset, bool positiveSide, bool atEnd) const;
    Ogre::Vector3 getSideEdgeStart(int32_t index, bool withOffset, bool positiveSide) const {
        return getSideEdgePoint(index, withOffset, positiveSide, false);
    }
    bool isOnPositiveSide(int32_t index, const Ogre::Vector3& position) const;
    // Where a mover going from one point to the other aims to get over the
    // segment's line: 2 units beyond it on the chosen side.
    Ogre::Vector3 getCrossingPoint(int32_t index, const Ogre::Vector3& from, const Ogre::Vector3& to,
                                   bool negativeSide) const;
    // The nearest point of the line's outline on one side, y 0.
    Ogre::Vector3 getNearestSidePoint(const Ogre::Vector3& position, bool positiveSide) const;
    // Where a mover aims to walk around the first or the last segment: the
    // corner on its own side until it is past the end, then the corner on
    // its goal's side.
    Ogre::Vector3 getEndTargetPosition(int32_t index, bool sideBefore, const Ogre::Vector3& position,
                                       bool sideAfter) const;
    bool isClimbableAt(int32_t index, bool positiveSide) const;
    // Once the whole map stands: closes a ring's last joint, reads the
    // ground beside every segment and works out from which sides the line
    // can be crossed.
    void computeSideHeights(const BlockGrid& grid);

private:
    // Half the length of the segment's object along its local x axis.
    float getHalfLength(int32_t index) const;
    Ogre::Vector3 getEndPoint(int32_t index, bool atEnd) const;

    std::vector<TrenchLineSegment> mSegments;
    bool mClosed = false;
    bool mClimbable = true;
    bool mCanGoAroundEnd = true;
    bool mCanGoAroundStart = true;
    bool mCrossableFromPositive = false;
    bool mCrossableFromNegative = false;
    bool mPlatformEdge = false;
    bool mContour = false;
};
