#include "world/TrenchLine.h"

#include "core/TextException.h"
#include "game/Game.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "world/Platform.h"
#include "world/StaticObject.h"

#include <OgreMatrix4.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using TestSupport::LogCapture;

namespace {

// Wall pieces made by hand between two points on flat ground at 0, 0.5
// deep, their top at the given height.
class TrenchLineTest : public ::testing::Test {
protected:
    StaticObject* piece(const Ogre::Vector3& a, const Ogre::Vector3& b, float top = 2.0f) {
        const Ogre::Vector3 d = b - a;
        const float half = 0.5f * d.length();
        pieces.emplace_back(new StaticObject(&game));
        StaticObject* object = pieces.back().get();
        object->setShapeType(StaticObject::SHAPE_BOX);
        object->setLocalBox(Ogre::AxisAlignedBox(-half, 0.0f, -0.25f, half, top, 0.25f));
        Ogre::Matrix4 transform;
        transform.makeTransform(a + 0.5f * d, Ogre::Vector3::UNIT_SCALE,
                                Ogre::Vector3::UNIT_X.getRotationTo(d, Ogre::Vector3::UNIT_Y));
        object->setTransform(transform, true);
        object->setHeight(top);
        return object;
    }

    // The corner direction at one end of a segment, through the edge point
    // that the steering reads.
    static Ogre::Vector3 corner(const TrenchLine& line, int32_t index, bool positive, bool atEnd) {
        return 0.5f * (line.getSideEdgePoint(index, true, positive, atEnd) -
                       line.getSideEdgePoint(index, false, positive, atEnd));
    }

    // A flat deck over x 0..100 and the given z range, its blocks told.
    void deck(float z0, float z1, float y) {
        decks.emplace_back(new Platform());
        Platform* platform = decks.back().get();
        platform->addVertex(Ogre::Vector3(0.0f, y, z0));
        platform->addVertex(Ogre::Vector3(100.0f, y, z0));
        platform->addVertex(Ogre::Vector3(0.0f, y, z1));
        platform->addVertex(Ogre::Vector3(100.0f, y, z1));
        platform->addTriangle(0, 1, 2);
        platform->addTriangle(2, 1, 3);
        platform->finalize();
        game.addPlatformToBlocks(platform);
    }

    LogCapture capture;
    Game game{nullptr};
    std::vector<std::unique_ptr<StaticObject>> pieces;
    std::vector<std::unique_ptr<Platform>> decks;
};

void expectNear(const Ogre::Vector3& actual, const Ogre::Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << actual;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << actual;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << actual;
}

TEST_F(TrenchLineTest, NewLineAndEndSegments) {
    TrenchLine line;
    EXPECT_FALSE(line.isClosed());
    EXPECT_TRUE(line.isClimbable());
    EXPECT_TRUE(line.canGoAroundBothEnds());
    EXPECT_FALSE(line.isCrossableFromSide(true));
    EXPECT_FALSE(line.isCrossableFromSide(false));
    EXPECT_FALSE(line.isContour());
    EXPECT_FALSE(line.isPlatformEdge());
    const Ogre::Vector3 position(3.0f, 4.0f, 5.0f);
    EXPECT_EQ(line.getNearestSidePoint(position, true), position);
    EXPECT_FALSE(line.touchesBox(Ogre::AxisAlignedBox(Ogre::AxisAlignedBox::EXTENT_INFINITE)));

    line.addSegment(piece(Ogre::Vector3(0, 0, 0), Ogre::Vector3(10, 0, 0)));
    EXPECT_TRUE(line.isEndSegment(0));
    line.addSegment(piece(Ogre::Vector3(10, 0, 0), Ogre::Vector3(20, 0, 0)));
    line.addSegment(piece(Ogre::Vector3(20, 0, 0), Ogre::Vector3(30, 0, 0)));
    EXPECT_TRUE(line.isEndSegment(0));
    EXPECT_FALSE(line.isEndSegment(1));
    EXPECT_TRUE(line.isEndSegment(2));
    line.setClosed(true);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(line.isEndSegment(i));

    // Touching faces count; a box beyond the line's far end does not.
    EXPECT_TRUE(line.touchesBox(Ogre::AxisAlignedBox(30, 0, 0, 31, 1, 1)));
    EXPECT_FALSE(line.touchesBox(Ogre::AxisAlignedBox(30.1f, 0, 0, 31, 1, 1)));
    EXPECT_FALSE(line.touchesBox(Ogre::AxisAlignedBox()));
}

TEST_F(TrenchLineTest, CornerDirectionsFollowTheJoints) {
    const float s = 0.70710677f;
    // Along +x, a right-angle turn to +z, then straight on.
    TrenchLine line;
    line.addSegment(piece(Ogre::Vector3(0, 0, 0), Ogre::Vector3(10, 0, 0)));
    line.addSegment(piece(Ogre::Vector3(10, 0, 0), Ogre::Vector3(10, 0, 10)));
    line.addSegment(piece(Ogre::Vector3(10, 0, 10), Ogre::Vector3(10, 0, 20)));

    // The open start keeps its diagonal corners.
    expectNear(corner(line, 0, true, false), Ogre::Vector3(-s, 0, s));
    expectNear(corner(line, 0, false, false), Ogre::Vector3(-s, 0, -s));
    // The bent joint: the bisector of (0, 0, 1) and (-1, 0, 0), length 0.707.
    const Ogre::Vector3 bisector(-0.5f, 0.0f, 0.5f);
    expectNear(corner(line, 0, true, true), bisector);
    expectNear(corner(line, 1, true, false), bisector);
    expectNear(corner(line, 1, false, false), -bisector);
    EXPECT_NEAR(bisector.length(), 0.7071f, 1e-4f);
    // The straight joint points straight out to the sides.
    expectNear(corner(line, 1, true, true), line.getSegmentSideNormal(1));
    expectNear(corner(line, 2, false, false), -line.getSegmentSideNormal(2));
    // The open end: diagonal, turned with the last segment.
    expectNear(corner(line, 2, true, true), Ogre::Vector3(-s, 0, s));

    // A closed ring of four gets its closing joint when its heights are
    // computed.
    GameTestAccess::buildFlatGrid(game, 300.0f, 0.0f);
    TrenchLine ring;
    ring.addSegment(piece(Ogre::Vector3(0, 0, 0), Ogre::Vector3(10, 0, 0)));
    ring.addSegment(piece(Ogre::Vector3(10, 0, 0), Ogre::Vector3(10, 0, 10)));
    ring.addSegment(piece(Ogre::Vector3(10, 0, 10), Ogre::Vector3(0, 0, 10)));
    ring.addSegment(piece(Ogre::Vector3(0, 0, 10), Ogre::Vector3(0, 0, 0)));
    ring.setClosed(true);
    ring.computeSideHeights(game.getBlockGrid());
    // The closing joint at (0, 0, 0): normals (1, 0, 0) and (0, 0, 1).
    expectNear(corner(ring, 0, true, false), Ogre::Vector3(0.5f, 0, 0.5f));
    expectNear(corner(ring, 3, true, true), Ogre::Vector3(0.5f, 0, 0.5f));
    expectNear(corner(ring, 3, false, true), Ogre::Vector3(-0.5f, 0, -0.5f));
}

TEST_F(TrenchLineTest, EdgePointsClampTheirIndex) {
    TrenchLine line;
    line.addSegment(piece(Ogre::Vector3(0, 0, 0), Ogre::Vector3(10, 0, 0)));
    line.addSegment(piece(Ogre::Vector3(10, 0, 0), Ogre::Vector3(20, 0, 0)));
    expectNear(line.getSideEdgePoint(-5, false, true, false), Ogre::Vector3(0, 0, 0));
    expectNear(line.getSideEdgeStart(9, false, true), Ogre::Vector3(10, 0, 0));
    expectNear(line.getSideEdgePoint(9, false, true, true), Ogre::Vector3(20, 0, 0));
    const float s = 0.70710677f;
    expectNear(line.getSideEdgePoint(9, true, false, true), Ogre::Vector3(20 + 2 * s, 0, -2 * s));
}

TEST_F(TrenchLineTest, ClimbableFromTheLowerWallSideOnly) {
    GameTestAccess::buildFlatGrid(game, 300.0f, 0.0f);
    // Ground 0.6 on the positive (+z) side and 0.4 on the negative side of a
    // wall whose top is at 4.0.
    deck(55.5f, 57.0f, 0.6f);
    deck(53.0f, 54.5f, 0.4f);
    TrenchLine line;
    StaticObject* wall = piece(Ogre::Vector3(53, 0, 55), Ogre::Vector3(57, 0, 55), 4.0f);
    line.addSegment(wall);
    line.computeSideHeights(game.getBlockGrid());
    EXPECT_TRUE(line.isClimbableAt(0, true));
    EXPECT_FALSE(line.isClimbableAt(0, false));
    EXPECT_TRUE(line.isCrossableFromSide(true));
    EXPECT_FALSE(line.isCrossableFromSide(false));

    // A ladder makes a line crossable from both sides however high it is.
    TrenchLine high;
    StaticObject* tower = piece(Ogre::Vector3(148, 0, 50), Ogre::Vector3(152, 0, 50), 9.0f);
    high.addSegment(piece(Ogre::Vector3(144, 0, 50), Ogre::Vector3(148, 0, 50), 9.0f));
    high.addSegment(tower);
    high.computeSideHeights(game.getBlockGrid());
    EXPECT_FALSE(high.isCrossableFromSide(true));
    tower->addLadder(StaticObject::Ladder{Ogre::Vector3(150, 0, 50.4f), Ogre::Vector3::UNIT_Z});
    high.computeSideHeights(game.getBlockGrid());
    EXPECT_TRUE(high.isCrossableFromSide(true));
    EXPECT_TRUE(high.isCrossableFromSide(false));

    // A line that may not be climbed at all answers without looking.
    line.setClimbable(false);
    EXPECT_FALSE(line.isClimbableAt(7, true));
}

TEST_F(TrenchLineTest, BrokenQueriesStopTheProgram) {
    TrenchLine line;
    line.addSegment(piece(Ogre::Vector3(0, 0, 0), Ogre::Vector3(10, 0, 0)));
    line.addSegment(piece(Ogre::Vector3(10, 0, 0), Ogre::Vector3(20, 0, 0)));
    line.addSegment(piece(Ogre::Vector3(20, 0, 0), Ogre::Vector3(30, 0, 0)));
    EXPECT_THROW(line.isClimbableAt(3, true), TextException);
    EXPECT_TRUE(capture.contains("ERROR, querying wall climbability at index 3, but size is 3"));
    EXPECT_THROW(line.isClimbableAt(-1, false), TextException);
    EXPECT_TRUE(capture.contains("ERROR, querying wall climbability at index -1, but size is 3"));
    EXPECT_THROW(line.getEndTargetPosition(1, true, Ogre::Vector3::ZERO, false), TextException);
    EXPECT_TRUE(capture.contains("CHECK: trench line end target position error"));

    TrenchLine empty;
    empty.setClosed(true);
    EXPECT_THROW(empty.computeSideHeights(game.getBlockGrid()), TextException);
    EXPECT_TRUE(capture.contains("ERROR, wall line has 0 size"));
}

TEST_F(TrenchLineTest, SteeringTargets) {
    TrenchLine line;
    line.addSegment(piece(Ogre::Vector3(0, 0, 0), Ogre::Vector3(10, 0, 0)));
    EXPECT_TRUE(line.isOnPositiveSide(0, Ogre::Vector3(5, 3, 1)));
    EXPECT_FALSE(line.isOnPositiveSide(0, Ogre::Vector3(5, 3, -1)));
    EXPECT_TRUE(line.isOnPositiveSide(0, Ogre::Vector3(0, 3, 0)));

    // Crossing: where the path meets the line, 2 beyond it; a path parallel
    // to the line falls back to the projection of its start.
    expectNear(line.getCrossingPoint(0, Ogre::Vector3(5, 1, 5), Ogre::Vector3(5, 1, -5), true),
               Ogre::Vector3(5, 0, -2));
    expectNear(line.getCrossingPoint(0, Ogre::Vector3(2, 0, 5), Ogre::Vector3(8, 0, 5), false),
               Ogre::Vector3(2, 0, 2));
    expectNear(line.getCrossingPoint(0, Ogre::Vector3(2, 0, 5), Ogre::Vector3(8, 0, 5), true),
               Ogre::Vector3(2, 0, -2));
    // A path leading away from the line does not meet it either.
    expectNear(line.getCrossingPoint(0, Ogre::Vector3(3, 0, 5), Ogre::Vector3(3, 0, 9), false),
               Ogre::Vector3(3, 0, 2));

    // The outline on the positive side runs 2 out from the corners.
    const float s = 0.70710677f;
    expectNear(line.getNearestSidePoint(Ogre::Vector3(5, 7, 8), true), Ogre::Vector3(5, 0, 2 * s));

    // Walking around the end: the own side's corner until past the end.
    const Ogre::Vector3 endPositive(10 + 2 * s, 0, 2 * s);
    const Ogre::Vector3 endNegative(10 + 2 * s, 0, -2 * s);
    expectNear(line.getEndTargetPosition(0, true, Ogre::Vector3(5, 0, 3), false),
               Ogre::Vector3(-2 * s, 0, 2 * s));
    TrenchLine two;
    two.addSegment(piece(Ogre::Vector3(0, 0, 0), Ogre::Vector3(10, 0, 0)));
    two.addSegment(piece(Ogre::Vector3(10, 0, 0), Ogre::Vector3(20, 0, 0)));
    expectNear(two.getEndTargetPosition(1, true, Ogre::Vector3(15, 0, 3), false),
               endPositive + Ogre::Vector3(10, 0, 0));
    expectNear(two.getEndTargetPosition(1, true, Ogre::Vector3(21, 0, 3), false),
               endNegative + Ogre::Vector3(10, 0, 0));
    expectNear(two.getEndTargetPosition(0, false, Ogre::Vector3(-1, 0, 3), true), Ogre::Vector3(-2 * s, 0, 2 * s));
}

}  // namespace
