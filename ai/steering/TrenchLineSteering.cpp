/*
 * Steers the owner past the lines between it and its goal, one waypoint at a time. On each call
 * compute keeps the waypoint, advances along the committed line or plans again. plan collects the
 * crossings on the straight way and deals with the line crossed first: it aims at a single point
 * round an end, over a segment or at a ladder, or it walks the line both ways and commits to a
 * direction. The side that plan stores is read by the later edge and ladder lookups, and
 * walkCrossings is scratch space that each search clears first.
 */
#include "ai/steering/TrenchLineSteering.h"

#include "ai/BlockLineWalker.h"
#include "ai/SteerStatus.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/geometry/Intersections.h"
#include "world/StaticObject.h"
#include "world/TrenchLine.h"

#include <OgreAxisAlignedBox.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace SteeringBehaviours {

namespace {

// Only segments this near the owner (Manhattan, on the ground) are searched.
const float TRENCH_SEARCH_RANGE = 45.0f;
// A goal that moved this far since the plan asks for a new one.
const float TRENCH_GOAL_MOVE = 5.0f;
const float TRENCH_REACH_STANDING = 0.7f;
const float TRENCH_REACH_MOVING = 1.0f;
// Below this speed (per physics step) the owner counts as standing.
const float TRENCH_STANDING_SPEED = 0.06f;
// Within this of a crossing point the owner wants to jump.
const float TRENCH_NEAR_CROSSING = 3.5f;
const float TRENCH_RECHECK_TIME = 0.5f;
// How far in front of a ladder its approach point lies.
const float TRENCH_LADDER_APPROACH = 2.5f;
// An open climbable line crossed twice this many segments apart or more
// counts as crossed once.
const int32_t TRENCH_FAR_APART = 5;
// A walk looks at no more segments than this many steps beyond its first.
const int32_t TRENCH_WALK_STEPS = 3;
// A round-the-end point nearer than this to the waypoint is no progress.
const float TRENCH_END_PROGRESS = 0.1f;

Ogre::Vector3 unitXZ(const Ogre::Vector3& v) {
    return normalisedIfLong(Ogre::Vector3(v.x, 0.0f, v.z));
}

}  // namespace

bool TrenchLineSteering::ignoresLine(const TrenchLine* line) const {
    return line->isContour() != contourMode;
}

bool TrenchLineSteering::isNearAnyTrenchLine() const {
    const Ogre::Vector3 position = owner->getPosition();
    for (const TrenchLine* line : candidateLines) {
        if (ignoresLine(line))
            continue;
        for (int32_t i = 0; i < line->getSegmentCount(); ++i) {
            const StaticObject* object = line->getSegmentObject(i);
            const Ogre::AxisAlignedBox& box = object->getLocalBox();
            float size = 0.0f;
            // An infinite box makes every finite distance count as near; a null box leaves size 0,
            // which no distance is below.
            if (box.isInfinite())
                size = std::numeric_limits<float>::infinity();
            else if (box.isFinite())
                size = box.getMaximum().x - box.getMinimum().x;
            if (lengthXZManhattan(position - object->getPosition()) < size)
                return true;
        }
    }
    return false;
}

Ogre::Vector3 TrenchLineSteering::probeStart() const {
    const Ogre::Vector3 velocity = owner->getVelocity();
    // Starts 1.5 radii behind a moving owner, so a segment its centre has just passed still shows
    // as a crossing. With radius 0.4 and a unit direction that is 0.6 back.
    return owner->getPosition() -
           1.5f * owner->getRadius() * normalisedIfLong(Ogre::Vector3(velocity.x, 0.0f, velocity.z));
}

float TrenchLineSteering::reachDistance() const {
    return owner->getVelocity().length() < TRENCH_STANDING_SPEED ? TRENCH_REACH_STANDING : TRENCH_REACH_MOVING;
}

void TrenchLineSteering::findCrossings(const Ogre::Vector3& from, const Ogre::Vector3& to,
                                       const TrenchLine* onlyLine, std::vector<TrenchCrossing>& out) const {
    const Ogre::Vector3 position = owner->getPosition();
    const float length = distanceXZ(from, to);
    for (size_t l = 0; l < candidateLines.size(); ++l) {
        const TrenchLine* line = candidateLines[l];
        if ((onlyLine && line != onlyLine) || ignoresLine(line))
            continue;
        for (int32_t i = 0; i < line->getSegmentCount(); ++i) {
            const StaticObject* object = line->getSegmentObject(i);
            // Segments no longer intact are left out, so a plan can lead through the gap. The
            // range is taken from the owner, not from the start of the searched way.
            if (!object->isIntact() || lengthXZManhattan(object->getPosition() - position) > TRENCH_SEARCH_RANGE)
                continue;
            float distance = 0.0f;
            if (segmentCrossesBoxPlane(from, to, wallTestBox(object->getLocalBox()), object->getInverseTransform(),
                                       distance) &&
                distance < length) {
                TrenchCrossing crossing;
                crossing.lineIndex = int32_t(l);
                crossing.segmentIndex = i;
                crossing.distance = distance;
                out.push_back(crossing);
            }
        }
    }
}

int32_t TrenchLineSteering::nextIndex() const {
    if (!committedLine || commitCurrentIndex == commitEndIndex)
        return -1;
    const int32_t count = committedLine->getSegmentCount();
    int32_t next = commitCurrentIndex + commitDirection;
    // A closed line wraps: with 10 segments, walking down from 0 gives 9 and walking up from 9
    // gives 0.
    if (committedLine->isClosed()) {
        if (next < 0)
            next = count - 1;
        else if (next >= count)
            next = 0;
    }
    return next;
}

Ogre::Vector3 TrenchLineSteering::edgePoint(const TrenchLine* line, int32_t index, int32_t direction) const {
    return line->getSideEdgePoint(index, true, side, direction > 0);
}

Ogre::Vector3 TrenchLineSteering::edgePointAt(int32_t index) const {
    return edgePoint(committedLine, index, commitDirection);
}

bool TrenchLineSteering::ladderApproach(const TrenchLine* line, int32_t index, Ogre::Vector3& point) const {
    const StaticObject* object = line->getSegmentObject(index);
    const std::vector<int32_t>& onSide = object->getLadderIndicesOnSide(side);
    if (onSide.empty())
        return false;
    // The ladder faces into the wall, against its face's outward normal.
    const StaticObject::Ladder& ladder = object->getLadders()[size_t(onSide.front())];
    point = ladder.foot + TRENCH_LADDER_APPROACH * ladder.normal;
    return true;
}

Ogre::Vector3 TrenchLineSteering::compute(float dt) {
    const Ogre::Vector3 position = owner->getPosition();
    if (replanRequested) {
        // Cleared before plan, since commit inside plan may set it again for the next call.
        replanRequested = false;
        plan();
    } else if (distanceXZ(position, waypoint) < reachDistance()) {
        // Without a committed line a reached waypoint means a new plan; on a line it means the
        // next segment, and a plan only when advanceAlongLine asks for one.
        if (!committedLine || advanceAlongLine())
            plan();
    } else if (distanceXZ(goal, plannedGoal) > TRENCH_GOAL_MOVE) {
        plan();
    } else if (committedLine) {
        // Between waypoints, test at intervals whether the way to the next segment's edge point
        // crosses none of the handled lines. If so, move on without reaching the current waypoint.
        recheckTimer -= dt;
        if (recheckTimer < 0.0f) {
            recheckTimer = TRENCH_RECHECK_TIME;
            const int32_t next = nextIndex();
            if (next >= 0) {
                walkCrossings.clear();
                findCrossings(probeStart(), edgePointAt(next), nullptr, walkCrossings);
                if (walkCrossings.empty() && advanceAlongLine())
                    plan();
            }
        }
    }
    waypoint.y = 0.0f;
    // Only a crossing point can raise nearWaypoint, however close the owner gets to other
    // waypoints.
    nearWaypoint = crossingPoint && distanceXZ(position, waypoint) < TRENCH_NEAR_CROSSING;
    return Ogre::Vector3(waypoint.x - position.x, 0.0f, waypoint.z - position.z);
}

void TrenchLineSteering::plan() {
    const Ogre::Vector3 position = owner->getPosition();
    crossings.clear();
    findCrossings(probeStart(), goal, nullptr, crossings);
    plannedGoal = goal;
    // The owner's position stands until a case below replaces it: it gives a zero offset when
    // nothing is in the way, and the side test reads it.
    waypoint = position;
    wayClear = false;

    // This plan deals only with the line crossed first. count is how often the way crosses that
    // line, and other is a further crossing of it; crossings of other lines are passed over.
    const TrenchCrossing* nearest = nullptr;
    for (const TrenchCrossing& crossing : crossings) {
        if (!nearest || crossing.distance < nearest->distance)
            nearest = &crossing;
    }
    int32_t count = 0;
    const TrenchCrossing* other = nullptr;
    if (nearest) {
        for (const TrenchCrossing& crossing : crossings) {
            if (crossing.lineIndex != nearest->lineIndex)
                continue;
            ++count;
            if (!other && &crossing != nearest)
                other = &crossing;
        }
    }
    TrenchLine* line = nearest ? candidateLines[size_t(nearest->lineIndex)] : nullptr;
    const int32_t k = nearest ? nearest->segmentIndex : 0;
    // A contour line is only handled from its side 0.
    if (line && contourMode && count == 1 && line->isOnPositiveSide(k, position))
        count = 0;
    if (count == 0) {
        nearWaypoint = false;
        crossingPoint = false;
        wayClear = true;
        uncommit();
        return;
    }

    bool withChecks = true;
    // Several crossings normally lead to a walk that disregards climbs and ladders. On an open
    // climbable line, distant ones count as one: segments 2 and 8 are 6 apart and do, 2 and 7 are
    // 5 apart and do not.
    if (other && count > 1) {
        if (!line->isClosed() && line->isClimbable() && std::abs(k - other->segmentIndex) > TRENCH_FAR_APART)
            count = 1;
        else
            withChecks = false;
    }

    // Must be set before anything below, as edgePoint, ladderApproach and both walks read it.
    side = line->isOnPositiveSide(k, waypoint);
    if (count == 1) {
        const int32_t last = line->getSegmentCount() - 1;
        const StaticObject* object = line->getSegmentObject(k);
        // With no ladder on the crossed segment, go round the end whose target lies nearer the
        // goal; a tie takes the last segment's end.
        if (line->isPlatformEdge() && side && line->canGoAroundBothEnds() && !line->isClosed() &&
            object->countLaddersOnSide(side) == 0) {
            const Ogre::Vector3 first = line->getEndTargetPosition(0, line->isOnPositiveSide(0, position), position,
                                                                   line->isOnPositiveSide(0, goal));
            const Ogre::Vector3 end = line->getEndTargetPosition(last, line->isOnPositiveSide(last, position),
                                                                 position, line->isOnPositiveSide(last, goal));
            waypoint = first.distance(goal) < end.distance(goal) ? first : end;
            uncommit();
            crossingPoint = false;
            return;
        }
        // Going round is tried before climbing and ladders. The argument picks the end: false for
        // segment 0, true for the last.
        if (line->isEndSegment(k) && line->canGoAround(k != 0)) {
            waypoint = line->getEndTargetPosition(k, side, position, line->isOnPositiveSide(k, goal));
            uncommit();
            crossingPoint = false;
            return;
        }
        if (line->isClimbableAt(k, side)) {
            // Aimed beyond the segment: the owner walks into the wall with
            // the jump held and climbs it. A point on its own side would
            // stop it short of the climbing reach.
            waypoint = line->getCrossingPoint(k, position, goal, side);
            uncommit();
            crossingPoint = true;
            return;
        }
        Ogre::Vector3 approach;
        if (ladderApproach(line, k, approach)) {
            waypoint = approach;
            uncommit();
            crossingPoint = true;
            return;
        }
        withChecks = true;
    }

    // Each walk starts from the full count and lowers it at edge points with fewer crossings to
    // the goal; the direction left with fewer wins.
    int32_t remainingDown = count, stepsDown = 0;
    int32_t remainingUp = count, stepsUp = 0;
    bool ladderDown = false, ladderUp = false;
    walkAlongLine(line, k, -1, withChecks, remainingDown, stepsDown, ladderDown);
    walkAlongLine(line, k, 1, withChecks, remainingUp, stepsUp, ladderUp);

    int32_t direction = 0;
    // With count 2, leaving 0 downward and 1 upward means walking down. An owner already following
    // this line downward carries on from its progress instead of starting afresh at k.
    if (remainingDown < remainingUp) {
        if (committedLine == line && commitDirection == -1) {
            continueInDirection(k, withChecks);
            return;
        }
        direction = -1;
    } else if (remainingUp < remainingDown) {
        if (committedLine == line && commitDirection == 1) {
            continueInDirection(k, withChecks);
            return;
        }
        direction = 1;
    } else if (remainingDown < count && stepsDown != stepsUp) {
        direction = stepsDown < stepsUp ? -1 : 1;
    } else if (committedLine == line && line->isClosed()) {
        const int32_t current = commitCurrentIndex;
        // The shorter way round: with 10 segments, current 1 and k 8, the difference 7 exceeds 5,
        // so up flips to down.
        int32_t shortest = k > current ? 1 : -1;
        if (std::abs(k - current) > line->getSegmentCount() / 2)
            shortest = -shortest;
        const int32_t steps = commitDirection > 0 ? stepsUp : stepsDown;
        const bool ladder = commitDirection > 0 ? ladderUp : ladderDown;
        // If the shorter way agrees with the present direction, skip ahead to the crossed segment;
        // otherwise go on one step from the current one rather than turn back.
        if (shortest == commitDirection) {
            waypoint = edgePoint(line, k, commitDirection);
            commit(line, k, commitDirection, steps, ladder);
        } else {
            waypoint = edgePoint(line, current, commitDirection);
            commit(line, current, commitDirection, 1, ladder);
        }
        return;
    } else if (committedLine == line) {
        continueInDirection(k, withChecks);
        return;
    } else {
        // With no commitment to keep, take the edge point whose direction is closer to the goal's:
        // a dot product of 0.8 for the lower against -0.6 for the higher walks down. A tie walks
        // up.
        const Ogre::Vector3 toGoal = unitXZ(goal - position);
        const Ogre::Vector3 toLower = unitXZ(edgePoint(line, k, -1) - position);
        const Ogre::Vector3 toHigher = unitXZ(edgePoint(line, k, 1) - position);
        direction = toGoal.dotProduct(toLower) > toGoal.dotProduct(toHigher) ? -1 : 1;
    }
    waypoint = edgePoint(line, k, direction);
    commit(line, k, direction, direction < 0 ? stepsDown : stepsUp, direction < 0 ? ladderDown : ladderUp);
}

// Moves from segment to segment and counts, from each edge point, the crossings of this line left
// before the goal; remaining keeps the lowest count. Callers pass steps as 0. The walk stops when
// nothing remains, at a usable climb or ladder, at an open end or at the step limit.
void TrenchLineSteering::walkAlongLine(const TrenchLine* line, int32_t index, int32_t direction, bool withChecks,
                                       int32_t& remaining, int32_t& steps, bool& ladder) {
    const int32_t count = line->getSegmentCount();
    for (;;) {
        // Past the open end the walk goes round to the other side.
        const bool roundEnd = !line->isClosed() && ((direction < 0 && index == 0) || (direction > 0 && index == count - 1));
        const bool walkSide = roundEnd ? !side : side;
        const Ogre::Vector3 point = line->getSideEdgePoint(index, true, walkSide, direction > 0);
        walkCrossings.clear();
        findCrossings(point, goal, line, walkCrossings);
        const int32_t found = int32_t(walkCrossings.size());
        if (found < remaining) {
            remaining = found;
        } else if (withChecks && found > 0) {
            // No fewer crossings here, but a climb or ladder on the owner's own side also gets
            // past the line, so it counts as nothing remaining. ladder records whether the segment
            // has one.
            const bool ladderHere = line->getSegmentObject(index)->countLaddersOnSide(side) > 0;
            if (line->isClimbableAt(index, side)) {
                remaining = 0;
                ladder = ladderHere;
                return;
            }
            if (ladderHere) {
                remaining = 0;
                ladder = true;
                return;
            }
        }
        if (remaining == 0)
            return;
        int32_t next = index + direction;
        if (line->isClosed()) {
            if (next < 0)
                next = count - 1;
            else if (next >= count)
                next = 0;
        } else if (next < 0 || next >= count) {
            return;
        }
        // Tested after the segment was examined, so steps can reach 4 and a walk looks at up to
        // five segments.
        if (steps > TRENCH_WALK_STEPS)
            return;
        ++steps;
        index = next;
    }
}

void TrenchLineSteering::continueInDirection(int32_t index, bool withChecks) {
    TrenchLine* line = committedLine;
    const int32_t count = line->getSegmentCount();
    // Takes the index farther along the direction, so progress is not undone: walking down from 4,
    // a crossing at 2 starts at 2 and one at 6 stays at 4.
    const int32_t start =
        commitDirection == -1 ? std::min(commitCurrentIndex, index) : std::max(index, commitCurrentIndex);
    // The lookups below index the line's segments with start, so an index outside them must not
    // get through.
    if (start < 0 || start >= count) {
        log("CHECK, continueInDirection, currentStaticObjectIndex already out of range before traverse = " +
            std::to_string(start) + ", size=" + std::to_string(count) +
            ", m_commitTrenchCurrentIndex=" + std::to_string(commitCurrentIndex) +
            ", m_commitTrenchDirection=" + std::to_string(commitDirection) +
            ", isClosed=" + (line->isClosed() ? "1" : "0"));
        fatalError();
    }
    // Starting from 1, only an edge point with no crossing left lowers the count, whatever count
    // plan had found.
    int32_t remaining = 1, steps = 0;
    bool ladder = false;
    walkAlongLine(line, start, commitDirection <= 0 ? -1 : 1, withChecks, remaining, steps, ladder);
    waypoint = edgePoint(line, start, commitDirection);
    commit(line, start, commitDirection, steps, ladder);
}

void TrenchLineSteering::commit(TrenchLine* line, int32_t startIndex, int32_t direction, int32_t steps,
                                bool ladder) {
    crossingPoint = false;
    // With no step to take there is nothing to follow: the next compute plans again with no line
    // committed, and the caller's waypoint stands until then.
    if (steps < 1) {
        replanRequested = true;
        uncommit();
        return;
    }
    const int32_t count = line->getSegmentCount();
    committedLine = line;
    commitCurrentIndex = startIndex;
    commitDirection = direction;
    ladderAtEnd = ladder;
    int32_t end = startIndex + steps * direction;
    // The remainder keeps its sign, so a wrap below 0 needs count added: with 10 segments, 3 steps
    // down from 1 give -2, then 8.
    end %= count;
    if (end < 0)
        end += count;
    commitEndIndex = end;
}

bool TrenchLineSteering::advanceAlongLine() {
    TrenchLine* line = committedLine;
    const int32_t next = nextIndex();
    if (next >= 0) {
        commitCurrentIndex = next;
        const int32_t after = nextIndex();
        bool atEnd = after < 0;
        // Walking down, the segment before the last already counts as the end: with the end at 3,
        // reaching 4 aims at the ladder of 3. The index is changed only for this test and then
        // restored.
        if (!atEnd && commitDirection == -1) {
            const int32_t saved = commitCurrentIndex;
            commitCurrentIndex = after;
            atEnd = nextIndex() < 0;
            commitCurrentIndex = saved;
        }
        // The ladder is looked up on the end segment, not the current one; if this side has none,
        // the waypoint stays as it was.
        if (atEnd && ladderAtEnd) {
            Ogre::Vector3 approach;
            if (ladderApproach(line, commitEndIndex, approach)) {
                waypoint = approach;
                crossingPoint = true;
            }
        } else {
            waypoint = edgePointAt(commitCurrentIndex);
        }
        return false;
    }
    // The committed stretch is done. Only an end segment of an open line can be rounded; elsewhere
    // a new plan decides.
    if (line->isClosed() || !line->isEndSegment(commitCurrentIndex))
        return true;
    const Ogre::Vector3 round = line->getSideEdgePoint(commitCurrentIndex, true, !side, commitDirection > 0);
    // After the owner has gone round, the next call computes the same point, finds it within 0.1
    // of the waypoint and asks for a plan.
    if (distanceXZ(round, waypoint) < TRENCH_END_PROGRESS)
        return true;
    waypoint = round;
    return false;
}

}  // namespace SteeringBehaviours
