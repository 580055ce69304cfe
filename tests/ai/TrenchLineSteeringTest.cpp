#include "ai/steering/TrenchLineSteering.h"
#include "tests/support/SteerMover.h"
#include "tests/support/VectorExpect.h"
#include "world/StaticObject.h"
#include "world/TrenchLine.h"

#include <OgreMatrix4.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

using TestSupport::expectNear;

namespace {

using TestSupport::DT;

// Lines of wall pieces built by hand on flat ground (the side heights stay
// 0): pieces 0.5 deep and 2 high are climbable, 5 high are not. A piece
// running along +x has its positive side (side 1) toward +z.
class TrenchLineSteeringTest : public ::testing::Test {
protected:
    TrenchLineSteeringTest() {
        steering.setOwner(&owner);
        steering.activate();
    }

    TrenchLine* line(std::initializer_list<Ogre::Vector3> points, float top = 2.0f, bool closed = false) {
        lines.emplace_back(new TrenchLine());
        TrenchLine* made = lines.back().get();
        const std::vector<Ogre::Vector3> corners(points);
        const size_t count = closed ? corners.size() : corners.size() - 1;
        for (size_t i = 0; i < count; ++i)
            made->addSegment(piece(corners[i], corners[(i + 1) % corners.size()], top, made));
        made->setClosed(closed);
        candidates.push_back(made);
        steering.setTrenchLines(candidates);
        return made;
    }

    StaticObject* piece(const Ogre::Vector3& a, const Ogre::Vector3& b, float top, TrenchLine* owner) {
        const Ogre::Vector3 d = b - a;
        const float half = 0.5f * d.length();
        pieces.emplace_back(new StaticObject(nullptr));
        StaticObject* object = pieces.back().get();
        object->setShapeType(StaticObject::SHAPE_BOX);
        object->setLocalBox(Ogre::AxisAlignedBox(-half, 0.0f, -0.25f, half, top, 0.25f));
        Ogre::Matrix4 transform;
        transform.makeTransform(a + 0.5f * d, Ogre::Vector3::UNIT_SCALE,
                                Ogre::Vector3::UNIT_X.getRotationTo(d, Ogre::Vector3::UNIT_Y));
        object->setTransform(transform, true);
        object->setHeight(top);
        object->setTrenchLine(owner);
        return object;
    }

    Ogre::Vector3 go(const Ogre::Vector3& goal, float dt = DT) {
        steering.setGoal(goal);
        return steering.compute(dt);
    }

    TestSupport::SteerMover owner{Ogre::Vector3(15.0f, 0.0f, 0.0f)};
    SteeringBehaviours::TrenchLineSteering steering;
    std::vector<std::unique_ptr<StaticObject>> pieces;
    std::vector<std::unique_ptr<TrenchLine>> lines;
    std::vector<TrenchLine*> candidates;
};

// Three pieces along z = 10 from x 0 to 30; the owner stands at (15, 0, 0).
const std::initializer_list<Ogre::Vector3> STRAIGHT = {{0, 0, 10}, {10, 0, 10}, {20, 0, 10}, {30, 0, 10}};
const Ogre::Vector3 ACROSS(15.0f, 0.0f, 20.0f);

TEST_F(TrenchLineSteeringTest, AGoalOnTheOwnersSideLeavesTheWayClear) {
    line(STRAIGHT);
    line({{0, 0, -10}, {30, 0, -10}});
    EXPECT_EQ(go(Ogre::Vector3(25.0f, 0.0f, 5.0f)), Ogre::Vector3::ZERO);
    EXPECT_TRUE(steering.isWayClear());
    EXPECT_EQ(steering.getCommittedLine(), nullptr);
    EXPECT_FALSE(steering.isNearWaypoint());

    // Across the line the way is not clear; a replan request clears it
    // until the next plan.
    EXPECT_NE(go(ACROSS), Ogre::Vector3::ZERO);
    EXPECT_FALSE(steering.isWayClear());
    steering.requestReplan();
    EXPECT_TRUE(steering.isWayClear());
}

TEST_F(TrenchLineSteeringTest, AClimbableSegmentIsCrossedAtItsClimbPoint) {
    line(STRAIGHT);
    expectNear(go(ACROSS), Ogre::Vector3(0.0f, 0.0f, 12.0f));
    // Beyond the wall: the owner walks into it with the jump held.
    expectNear(steering.getWaypoint(), Ogre::Vector3(15.0f, 0.0f, 12.0f));
    EXPECT_TRUE(steering.isCrossingPoint());
    EXPECT_FALSE(steering.isNearWaypoint());
    EXPECT_EQ(steering.getCommittedLine(), nullptr);
    EXPECT_FALSE(steering.getCommittedSide());

    owner.position = Ogre::Vector3(15.0f, 0.0f, 8.6f);
    go(ACROSS);
    EXPECT_TRUE(steering.isNearWaypoint());
    owner.position = Ogre::Vector3(15.0f, 0.0f, 8.4f);
    go(ACROSS);
    EXPECT_FALSE(steering.isNearWaypoint());
}

TEST_F(TrenchLineSteeringTest, OnlyAGoalMovedMoreThanFiveReplans) {
    line(STRAIGHT);
    go(ACROSS);
    // Moved by 5 along the wall: the old climb point stays.
    go(ACROSS + Ogre::Vector3(5.0f, 0.0f, 0.0f));
    expectNear(steering.getWaypoint(), Ogre::Vector3(15.0f, 0.0f, 12.0f));
    go(ACROSS + Ogre::Vector3(5.1f, 0.0f, 0.0f));
    expectNear(steering.getWaypoint(), Ogre::Vector3(17.55f, 0.0f, 12.0f));
}

TEST_F(TrenchLineSteeringTest, EndsLaddersAndContoursDecideHowALineIsPassed) {
    // A lone high piece that may be gone round: the corner on the owner's
    // side of its start.
    TrenchLine* wall = line({{10, 0, 10}, {20, 0, 10}}, 5.0f);
    go(ACROSS);
    expectNear(steering.getWaypoint(), wall->getSideEdgePoint(0, true, false, false) * Ogre::Vector3(1, 0, 1));
    EXPECT_FALSE(steering.isCrossingPoint());
    EXPECT_EQ(steering.getCommittedLine(), nullptr);

    // A high middle piece with a ladder on the owner's side: 2.5 in front
    // of the ladder.
    lines.clear();
    candidates.clear();
    TrenchLine* high = line(STRAIGHT, 5.0f);
    StaticObject* middle = high->getSegmentObject(1);
    middle->addLadder({Ogre::Vector3(12.0f, 0.0f, 9.65f), Ogre::Vector3(0.0f, 0.0f, -1.0f)});
    steering.requestReplan();
    go(ACROSS);
    expectNear(steering.getWaypoint(), Ogre::Vector3(12.0f, 0.0f, 7.15f));
    EXPECT_TRUE(steering.isCrossingPoint());

    // A contour line is handled only from its side 0, and only in contour
    // mode.
    lines.clear();
    candidates.clear();
    TrenchLine* contour = line(STRAIGHT);
    contour->setContour(true);
    steering.requestReplan();
    EXPECT_EQ(go(ACROSS), Ogre::Vector3::ZERO);
    steering.setContourMode(true);
    steering.requestReplan();
    EXPECT_NE(go(ACROSS), Ogre::Vector3::ZERO);
    owner.position = Ogre::Vector3(15.0f, 0.0f, 20.0f);
    steering.requestReplan();
    EXPECT_EQ(go(Ogre::Vector3(15.0f, 0.0f, 0.0f)), Ogre::Vector3::ZERO);
    EXPECT_TRUE(steering.isWayClear());
}

TEST_F(TrenchLineSteeringTest, AHighLineIsFollowedToItsEndAndRoundIt) {
    TrenchLine* wall = line(STRAIGHT, 5.0f);
    wall->setCanGoAroundStart(false);
    wall->setCanGoAroundEnd(false);
    go(ACROSS, 0.0f);
    // Both ways need one step; the tie goes to higher indices.
    ASSERT_EQ(steering.getCommittedLine(), wall);
    EXPECT_EQ(steering.getCommitDirection(), 1);
    EXPECT_EQ(steering.getCommitCurrentIndex(), 1);
    EXPECT_EQ(steering.getCommitEndIndex(), 2);
    const Ogre::Vector3 first = steering.getWaypoint();
    expectNear(first, Ogre::Vector3(20.0f, 0.0f, 8.0f));
    const Ogre::Vector3 second = wall->getSideEdgePoint(2, true, false, true) * Ogre::Vector3(1, 0, 1);
    const Ogre::Vector3 round = wall->getSideEdgePoint(2, true, true, true) * Ogre::Vector3(1, 0, 1);

    // A standing owner reaches a waypoint at 0.7, a moving one at 1.0.
    struct Case {
        float distance;
        float speed;
        bool reached;
    } cases[] = {{0.75f, 0.0f, false}, {0.65f, 0.0f, true}, {0.95f, 0.1f, true}, {1.05f, 0.1f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        TestSupport::SteerMover mover(owner.position);
        SteeringBehaviours::TrenchLineSteering fresh;
        fresh.setOwner(&mover);
        fresh.setTrenchLines(candidates);
        fresh.setGoal(ACROSS);
        fresh.compute(0.0f);
        mover.position = first - Ogre::Vector3(c.distance, 0.0f, 0.0f);
        mover.velocity = Ogre::Vector3(c.speed, 0.0f, 0.0f);
        fresh.compute(0.0f);
        expectNear(fresh.getWaypoint(), c.reached ? second : first);
    }
    // At the last edge point the owner goes round the end, then plans anew.
    owner.position = first;
    go(ACROSS, 0.0f);
    expectNear(steering.getWaypoint(), second);
    owner.position = second;
    go(ACROSS, 0.0f);
    expectNear(steering.getWaypoint(), round);
    owner.position = round;
    EXPECT_EQ(go(ACROSS, 0.0f), Ogre::Vector3::ZERO);
    EXPECT_TRUE(steering.isWayClear());
    EXPECT_EQ(steering.getCommittedLine(), nullptr);
}

TEST_F(TrenchLineSteeringTest, AnOpenWayToTheNextEdgePointIsTakenAtTheNextCheck) {
    TrenchLine* wall = line(STRAIGHT, 5.0f);
    wall->setCanGoAroundStart(false);
    wall->setCanGoAroundEnd(false);
    go(ACROSS, 0.0f);
    const Ogre::Vector3 first = steering.getWaypoint();
    go(ACROSS, 0.0f);
    expectNear(steering.getWaypoint(), first);
    // The check runs once the timer drops below 0.
    go(ACROSS, DT);
    expectNear(steering.getWaypoint(), wall->getSideEdgePoint(2, true, false, true) * Ogre::Vector3(1, 0, 1));
}

TEST_F(TrenchLineSteeringTest, FarApartCrossingsOfAClimbableOpenLineCountOnce) {
    // A U open to +z: its left arm is pieces 0 to 2, its right arm 6 to 8.
    const auto u = {Ogre::Vector3(0, 0, 30), Ogre::Vector3(0, 0, 20), Ogre::Vector3(0, 0, 10), Ogre::Vector3(0, 0, 0),
                    Ogre::Vector3(10, 0, 0), Ogre::Vector3(20, 0, 0), Ogre::Vector3(30, 0, 0),
                    Ogre::Vector3(30, 0, 10), Ogre::Vector3(30, 0, 20), Ogre::Vector3(30, 0, 30)};
    line(u);
    owner.position = Ogre::Vector3(-5.0f, 0.0f, 15.0f);
    go(Ogre::Vector3(40.0f, 0.0f, 15.0f));
    // Climbed over the left arm.
    EXPECT_TRUE(steering.isCrossingPoint());
    expectNear(steering.getWaypoint(), Ogre::Vector3(2.0f, 0.0f, 15.0f));
    EXPECT_EQ(steering.getCommittedLine(), nullptr);

    // Five pieces apart they are walked along instead.
    lines.clear();
    candidates.clear();
    const auto narrow = {Ogre::Vector3(0, 0, 30), Ogre::Vector3(0, 0, 20), Ogre::Vector3(0, 0, 10),
                         Ogre::Vector3(0, 0, 0), Ogre::Vector3(10, 0, 0), Ogre::Vector3(20, 0, 0),
                         Ogre::Vector3(20, 0, 10), Ogre::Vector3(20, 0, 20), Ogre::Vector3(20, 0, 30)};
    TrenchLine* closer = line(narrow);
    steering.requestReplan();
    go(Ogre::Vector3(40.0f, 0.0f, 15.0f));
    EXPECT_FALSE(steering.isCrossingPoint());
    EXPECT_EQ(steering.getCommittedLine(), closer);
}

TEST_F(TrenchLineSteeringTest, NearnessToALineCountsItsPiecesLength) {
    line(STRAIGHT);
    struct Case {
        Ogre::Vector3 position;
        bool near;
    } cases[] = {{{15, 0, 0}, false}, {{15, 0, 9}, true}, {{5, 0, 5.5f}, true}, {{-5, 0, 6}, false}};
    for (const Case& c : cases) {
        owner.position = c.position;
        EXPECT_EQ(steering.isNearAnyTrenchLine(), c.near) << c.position;
    }
    steering.setContourMode(true);
    owner.position = Ogre::Vector3(15.0f, 0.0f, 9.0f);
    EXPECT_FALSE(steering.isNearAnyTrenchLine());
}

TEST_F(TrenchLineSteeringTest, ARingIsFollowedTheShorterWayWithItsEndIndexWrapped) {
    // A closed 10 by 60 ring of high pieces, its west side in pieces of 10;
    // the way east crosses piece 1 and the east side. Round the north end it
    // is 3 steps toward lower indices, round the south end 4 the other way.
    TrenchLine* ring = line({{0, 0, 20}, {0, 0, 10}, {0, 0, 0}, {0, 0, -10}, {0, 0, -20}, {0, 0, -30}, {10, 0, -30},
                             {10, 0, 30}, {0, 0, 30}},
                            5.0f, true);
    owner.position = Ogre::Vector3(-5.0f, 0.0f, 5.0f);
    go(Ogre::Vector3(15.0f, 0.0f, 5.0f));
    ASSERT_EQ(steering.getCommittedLine(), ring);
    EXPECT_EQ(steering.getCommitDirection(), -1);
    EXPECT_EQ(steering.getCommitCurrentIndex(), 1);
    EXPECT_EQ(steering.getCommitEndIndex(), ring->getSegmentCount() - 2);
    expectNear(steering.getWaypoint(), Ogre::Vector3(-2.0f, 0.0f, 10.0f));
}

}  // namespace
