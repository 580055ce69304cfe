/*
 * Checks how the block grid decides whether a straight line between two points meets water or a
 * wall. Water is a matter of the blocks the line passes through. Walls are found through the
 * trench lines listed in those blocks and then tested against the segment itself. The fixture owns
 * the game, the wall pieces and their lines, but wall() enters nothing in the grid: a test has to
 * add the line to the blocks it wants.
 */
#include "ai/BlockLineWalker.h"
#include "game/Game.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "world/Platform.h"
#include "world/StaticObject.h"
#include "world/TrenchLine.h"
#include "world/WorldBlock.h"

#include <OgreMatrix4.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A flat 300 by 300 world of 10-unit blocks.
class LineCrossingTest : public ::testing::Test {
protected:
    LineCrossingTest() { GameTestAccess::buildFlatGrid(game, 300.0f, 0.0f); }

    // A wall piece from a to b, 0.5 deep and 2 high, as one open line.
    TrenchLine* wall(const Ogre::Vector3& a, const Ogre::Vector3& b) {
        // The box is built along its own x axis round the origin, then turned and moved to the
        // middle of a and b. From (10, 0, 20) to (30, 0, 20), half is 10 and the centre is (20, 0,
        // 20).
        const Ogre::Vector3 d = b - a;
        const float half = 0.5f * d.length();
        pieces.emplace_back(new StaticObject(&game));
        StaticObject* object = pieces.back().get();
        object->setShapeType(StaticObject::SHAPE_BOX);
        object->setLocalBox(Ogre::AxisAlignedBox(-half, 0.0f, -0.25f, half, 2.0f, 0.25f));
        Ogre::Matrix4 transform;
        // UNIT_Y is the axis to turn about when d points straight along -x, where the shortest
        // rotation has no axis of its own.
        transform.makeTransform(a + 0.5f * d, Ogre::Vector3::UNIT_SCALE,
                                Ogre::Vector3::UNIT_X.getRotationTo(d, Ogre::Vector3::UNIT_Y));
        object->setTransform(transform, true);
        lines.emplace_back(new TrenchLine());
        lines.back()->addSegment(object);
        object->setTrenchLine(lines.back().get());
        return lines.back().get();
    }

    TestSupport::LogCapture capture;
    // Declared before the pieces, which are given its address, so that it outlives them.
    Game game{nullptr};
    std::vector<std::unique_ptr<StaticObject>> pieces;
    std::vector<std::unique_ptr<TrenchLine>> lines;
};

TEST_F(LineCrossingTest, WaterStopsTheLineUnlessABridgeMayCarryIt) {
    const Ogre::Vector3 from(15.0f, 0.0f, 15.0f);
    const Ogre::Vector3 to(55.0f, 0.0f, 15.0f);
    EXPECT_FALSE(game.getBlockGrid().lineCrossesWater(from, to, false));

    // Block (3, 1) spans x 30 to 40 and z 10 to 20, so the line at z = 15 runs through it.
    WorldBlock* river = game.getBlockGrid().getBlock(3, 1);
    river->setWaterFlags(true, true);
    EXPECT_TRUE(game.getBlockGrid().lineCrossesWater(from, to, false));
    // Allowing bridges changes nothing while the block has no platform.
    EXPECT_TRUE(game.getBlockGrid().lineCrossesWater(from, to, true));
    // A block off the line does not count.
    EXPECT_FALSE(game.getBlockGrid().lineCrossesWater(Ogre::Vector3(15.0f, 0.0f, 45.0f),
                                                      Ogre::Vector3(55.0f, 0.0f, 45.0f), false));

    Platform bridge;
    river->addPlatform(&bridge);
    EXPECT_TRUE(game.getBlockGrid().lineCrossesWater(from, to, false));
    EXPECT_FALSE(game.getBlockGrid().lineCrossesWater(from, to, true));
}

TEST_F(LineCrossingTest, WallsCountOnlyWithinTheSegment) {
    // A wall along x at z = 20, from x 10 to 30.
    TrenchLine* line = wall(Ogre::Vector3(10.0f, 0.0f, 20.0f), Ogre::Vector3(30.0f, 0.0f, 20.0f));
    game.getBlockGrid().getBlock(1, 2)->addTrenchLine(line);
    game.getBlockGrid().getBlock(2, 2)->addTrenchLine(line);
    // The wall is also listed in the block before it. The third case ends at z = 19 in that block,
    // so it finds the wall and must be turned down by the segment test.
    game.getBlockGrid().getBlock(2, 1)->addTrenchLine(line);

    struct Case {
        Ogre::Vector3 from;
        Ogre::Vector3 to;
        bool crosses;
    } cases[] = {
        {{20, 0, 15}, {20, 0, 25}, true},
        {{25, 0, 28}, {15, 0, 12}, true},
        // Ends before the wall; its extension would cross it.
        {{20, 0, 12}, {20, 0, 19}, false},
        // Beside the wall's end.
        {{35, 0, 15}, {35, 0, 25}, false},
        {{12, 0, 15}, {28, 0, 15}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(game.getBlockGrid().lineCrossesWalls(c.from, c.to), c.crosses) << c.from << " " << c.to;

    // Through the same wall listed in several blocks, and alone.
    EXPECT_TRUE(segmentCrossesTrenchLines({line}, Ogre::Vector3(20, 0, 15), Ogre::Vector3(20, 0, 25)));
    EXPECT_FALSE(segmentCrossesTrenchLines({}, Ogre::Vector3(20, 0, 15), Ogre::Vector3(20, 0, 25)));

    // An infinite box stands for the unit box.
    pieces[0]->setLocalBox(Ogre::AxisAlignedBox(Ogre::AxisAlignedBox::EXTENT_INFINITE));
    // The wall was 20 long and is now a short piece round its centre at x = 20: a line at x = 25
    // misses it, one at 20.5 still meets it.
    EXPECT_FALSE(game.getBlockGrid().lineCrossesWalls(Ogre::Vector3(25, 0, 15), Ogre::Vector3(25, 0, 25)));
    EXPECT_TRUE(game.getBlockGrid().lineCrossesWalls(Ogre::Vector3(20.5f, 0, 15), Ogre::Vector3(20.5f, 0, 25)));
}

}  // namespace
