#pragma once

#include "ai/steering/BaseSteering.h"

#include <OgreVector.h>

#include <cstdint>
#include <vector>

class TrenchLine;

namespace SteeringBehaviours {

// Where the straight way of a plan meets a segment of a candidate line.
struct TrenchCrossing {
    int32_t lineIndex = 0;
    int32_t segmentIndex = 0;
    // From the start of the searched way to the crossing.
    float distance = 0.0f;
    uint8_t flags = 0;
};

// Gets the owner past the wall, fence, trench and contour lines between it
// and its goal: over a climbable segment, by a ladder, round an open end, or
// along the line on its own side until the goal lies across fewer
// crossings. While following a line it commits to that line, a direction
// and an end index. One instance in contour mode handles contour lines
// only; the other handles every other line.
class TrenchLineSteering : public BaseSteering {
public:
    // Plans when asked, when the waypoint is reached, when the goal moved
    // more than 5, or on a shortcut while following a line. The output is
    // the ground offset from the owner to the waypoint, unscaled.
    virtual Ogre::Vector3 compute(float dt);

    void setGoal(const Ogre::Vector3& point) { goal = point; }
    // The lines of the owner's block; the list is copied into kept storage.
    void setTrenchLines(const std::vector<TrenchLine*>& lines) { candidateLines.assign(lines.begin(), lines.end()); }
    void requestReplan() {
        replanRequested = true;
        wayClear = true;
    }
    const Ogre::Vector3& getWaypoint() const { return waypoint; }
    bool isNearWaypoint() const { return nearWaypoint; }
    bool isCrossingPoint() const { return crossingPoint; }
    TrenchLine* getCommittedLine() const { return committedLine; }
    // True: the owner keeps to the side the segments face (their positive
    // side).
    bool getCommittedSide() const { return side; }
    bool isWayClear() const { return wayClear; }
    int32_t getCommitDirection() const { return commitDirection; }
    int32_t getCommitCurrentIndex() const { return commitCurrentIndex; }
    int32_t getCommitEndIndex() const { return commitEndIndex; }
    void setContourMode(bool on) { contourMode = on; }
    bool isContourMode() const { return contourMode; }
    // Lines of the other kind (contour or not) are not this instance's.
    bool ignoresLine(const TrenchLine* line) const;
    // The owner stands, by Manhattan ground distance, closer to a segment of
    // one of its lines than that segment is long.
    bool isNearAnyTrenchLine() const;

private:
    void plan();
    // Appends to the list every crossing of the way with the lines (only the
    // given one when set) near the owner.
    void findCrossings(const Ogre::Vector3& from, const Ogre::Vector3& to, const TrenchLine* onlyLine,
                       std::vector<TrenchCrossing>& out) const;
    Ogre::Vector3 probeStart() const;
    float reachDistance() const;
    // -1 when the end index is reached.
    int32_t nextIndex() const;
    // The offset edge point of segment i on the steering's side, at the end
    // toward which direction walks.
    Ogre::Vector3 edgePoint(const TrenchLine* line, int32_t index, int32_t direction) const;
    Ogre::Vector3 edgePointAt(int32_t index) const;
    // True when it asks for a new plan.
    bool advanceAlongLine();
    // Counts down remaining (crossings of the line still between the walk
    // and the goal) and counts the steps taken.
    void walkAlongLine(const TrenchLine* line, int32_t index, int32_t direction, bool withChecks,
                       int32_t& remaining, int32_t& steps, bool& ladder);
    void continueInDirection(int32_t index, bool withChecks);
    void commit(TrenchLine* line, int32_t startIndex, int32_t direction, int32_t steps, bool ladder);
    void uncommit() { committedLine = nullptr; }
    // The approach point in front of the first ladder of the segment on the
    // steering's side; false when it has none there.
    bool ladderApproach(const TrenchLine* line, int32_t index, Ogre::Vector3& point) const;

    std::vector<TrenchLine*> candidateLines;
    Ogre::Vector3 goal = Ogre::Vector3::ZERO;
    Ogre::Vector3 plannedGoal = Ogre::Vector3::ZERO;
    Ogre::Vector3 waypoint = Ogre::Vector3::ZERO;
    bool nearWaypoint = false;
    bool crossingPoint = false;
    bool side = true;
    bool wayClear = false;
    bool replanRequested = true;
    bool contourMode = false;
    TrenchLine* committedLine = nullptr;
    int32_t commitDirection = 1;
    int32_t commitCurrentIndex = 0;
    int32_t commitEndIndex = 0;
    bool ladderAtEnd = false;
    float recheckTimer = 0.0f;
    // Kept between plans so that planning allocates nothing once warm.
    std::vector<TrenchCrossing> crossings;
    std::vector<TrenchCrossing> walkCrossings;
};

}  // namespace SteeringBehaviours
