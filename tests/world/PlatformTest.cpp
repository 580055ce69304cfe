/*
 * Checks a deck made of triangles that answers how high it lies at a point. Vertices and triangles
 * are added first, then finalize() accepts or refuses the mesh and sets its box; without an
 * accepted mesh the box stays null and height queries fail. Queries go by x and z only, with edges
 * counted as inside. The last test covers the free function that matches an id against a filter
 * list.
 */
#include "world/Platform.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using TestSupport::LogCapture;

namespace {

// A square deck from (0, 0) to (10, 10) at the given height.
void makeSquare(Platform& platform, float y) {
    platform.addVertex(Ogre::Vector3(0, y, 0));
    platform.addVertex(Ogre::Vector3(10, y, 0));
    platform.addVertex(Ogre::Vector3(10, y, 10));
    platform.addVertex(Ogre::Vector3(0, y, 10));
    // The two triangles share the diagonal from (0, 0) to (10, 10), so together they cover the
    // square without a gap.
    platform.addTriangle(0, 1, 2);
    platform.addTriangle(0, 2, 3);
    platform.finalize();
}

}  // namespace

TEST(PlatformTest, NewPlatform) {
    Platform platform;
    EXPECT_TRUE(platform.getBox().isNull());
    // The height starts at -10000, the same value that bounds a finished box from below.
    EXPECT_EQ(platform.getDeckHeight(), -10000.0f);
    EXPECT_FALSE(platform.hasAiSeparation());
    float height = -1.0f;
    EXPECT_FALSE(platform.getHeightAt(Ogre::Vector3::ZERO, height));
}

TEST(PlatformTest, HeightOfASquareDeck) {
    Platform platform;
    makeSquare(platform, 5.0f);
    EXPECT_EQ(platform.getDeckHeight(), 5.0f);
    // The box follows the vertices in x and z but always spans -10000 to 10000 in y, so height
    // doesn't decide whether something touches it.
    EXPECT_EQ(platform.getBox().getMinimum(), Ogre::Vector3(0, -10000, 0));
    EXPECT_EQ(platform.getBox().getMaximum(), Ogre::Vector3(10, 10000, 10));
    struct Case {
        Ogre::Vector3 position;
        bool hit;
    };
    // The first two points lie on either side of the diagonal, far below and far above the deck.
    // The corner at exactly 10 still hits, while 0.01 beyond an edge misses.
    const Case cases[] = {
        {{3, -100, 7}, true},
        {{7, 300, 3}, true},
        {{10, 0, 10}, true},
        {{10.01f, 0, 5}, false},
        {{5, 0, -0.01f}, false},
    };
    for (const Case& c : cases) {
        float height = -1.0f;
        EXPECT_EQ(platform.getHeightAt(c.position, height), c.hit) << c.position;
        if (c.hit) {
            EXPECT_FLOAT_EQ(height, 5.0f);
        }
    }
}

TEST(PlatformTest, SlopedAndSharedEdges) {
    Platform slope;
    slope.addVertex(Ogre::Vector3(0, 0, 0));
    slope.addVertex(Ogre::Vector3(10, 0, 0));
    slope.addVertex(Ogre::Vector3(0, 2, 10));
    slope.addTriangle(0, 1, 2);
    slope.finalize();
    float height = -1.0f;
    ASSERT_TRUE(slope.getHeightAt(Ogre::Vector3(2, 50, 5), height));
    // The height climbs 2 over 10 units of z, so z = 5 gives 1.
    EXPECT_FLOAT_EQ(height, 1.0f);

    // On the shared edge the first listed triangle answers.
    Platform steps;
    steps.addVertex(Ogre::Vector3(0, 1, 0));
    steps.addVertex(Ogre::Vector3(10, 1, 0));
    steps.addVertex(Ogre::Vector3(10, 1, 10));
    steps.addVertex(Ogre::Vector3(0, 4, 10));
    steps.addVertex(Ogre::Vector3(0, 4, 0));
    steps.addVertex(Ogre::Vector3(10, 4, 10));
    // Both triangles contain (5, 5) on their common diagonal, one at height 1 and the other at 4.
    // The answer is 1 because of listing order; the higher deck doesn't win.
    steps.addTriangle(0, 1, 2);
    steps.addTriangle(4, 5, 3);
    steps.finalize();
    ASSERT_TRUE(steps.getHeightAt(Ogre::Vector3(5, 0, 5), height));
    EXPECT_FLOAT_EQ(height, 1.0f);
}

TEST(PlatformTest, BoxTouching) {
    Platform platform;
    makeSquare(platform, 0.0f);
    Ogre::AxisAlignedBox infinite;
    infinite.setInfinite();
    // Meets the deck only at the corner (10, 10) and hangs 500 above it, which still counts as
    // touching.
    EXPECT_TRUE(platform.touchesBox(Ogre::AxisAlignedBox(10, 500, 10, 20, 600, 20)));
    EXPECT_FALSE(platform.touchesBox(Ogre::AxisAlignedBox(10.5f, 0, 0, 20, 1, 20)));
    EXPECT_FALSE(platform.touchesBox(Ogre::AxisAlignedBox()));
    EXPECT_TRUE(platform.touchesBox(infinite));
    Platform empty;
    // A platform without a mesh has a null box, which not even an infinite box touches.
    EXPECT_FALSE(empty.touchesBox(infinite));
}

TEST(PlatformTest, BadMeshesAreRefused) {
    LogCapture capture;
    Platform platform;
    platform.addVertex(Ogre::Vector3::ZERO);
    platform.addVertex(Ogre::Vector3(1, 0, 0));
    platform.addTriangle(0, 1, 0);
    // Only vertices 0 and 1 exist, so index 2 is out of range. This one triangle gets the whole
    // mesh refused, including the one before it.
    platform.addTriangle(0, 1, 2);
    EXPECT_FALSE(platform.finalize());
    EXPECT_TRUE(capture.contains("CHECK: platform refused, triangle index outside the vertex list"));
    EXPECT_TRUE(platform.getBox().isNull());
    float height = 0.0f;
    EXPECT_FALSE(platform.getHeightAt(Ogre::Vector3::ZERO, height));
    Platform empty;
    empty.addTriangle(0, 0, 0);
    EXPECT_FALSE(empty.finalize());
    // Index 0 is out of range here too, but the missing vertices are what gets reported.
    EXPECT_TRUE(capture.contains("CHECK: platform refused, no vertices"));
}

TEST(PlatformTest, IdFilter) {
    struct Case {
        int32_t id;
        std::vector<int32_t> filter;
        bool passes;
    };
    // An id of -1 fails even when the filter lists it, and an empty filter lets id 0 through.
    const Case cases[] = {
        {-1, {}, false}, {-1, {-1}, false}, {0, {}, true}, {3, {1, 3}, true}, {2, {1, 3}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isIdInFilter(c.id, c.filter), c.passes) << c.id;
}
