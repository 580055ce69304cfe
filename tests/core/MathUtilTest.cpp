/*
 * Checks the geometry, rounding and ordering helpers, mostly with tables of inputs and exact
 * expected results. The cases concentrate on the edges: segments without length, halves, values
 * beyond the integer or float range, NaN, touching boxes and directions too short to use. The
 * tests share no state, so each can be run or changed alone.
 */
#include "core/MathUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// The declaration is enough because the score pairs hold only null pointers to it.
class Person;

using Ogre::AxisAlignedBox;
using Ogre::Quaternion;
using Ogre::Vector3;

TEST(MathUtil, ClosestPointOnSegment) {
    struct Case {
        const char* name;
        Vector3 p;
        Vector3 expected;
    };
    const Vector3 a(0, 0, 0);
    const Vector3 b(10, 0, 0);
    const Case cases[] = {
        {"beyond b", Vector3(15, 3, 0), b},
        {"before a", Vector3(-4, 0, 2), a},
        {"beside the middle", Vector3(4, 5, -2), Vector3(4, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, closestPointOnSegment(a, b, c.p)) << c.name;
    // A segment whose ends coincide has length zero, so projecting onto it must not divide by that
    // length; its single point is the answer.
    EXPECT_EQ(Vector3(1, 2, 3), closestPointOnSegment(Vector3(1, 2, 3), Vector3(1, 2, 3), Vector3(9, 9, 9)));
}

TEST(MathUtil, RoundToNearestSendsHalvesAwayFromZero) {
    struct Case {
        float x;
        int32_t expected;
    };
    // Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. Values that int32_t can't hold,
    // such as 3e9 against a maximum of 2147483647, stop at the nearer limit, and NaN gives 0.
    const Case cases[] = {{0.49f, 0},
                          {0.5f, 1},
                          {-0.5f, -1},
                          {-1.2f, -1},
                          {2.5f, 3},
                          {-2.5f, -3},
                          {0.0f, 0},
                          {3e9f, std::numeric_limits<int32_t>::max()},
                          {-3e9f, std::numeric_limits<int32_t>::min()},
                          {std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::max()},
                          {std::nanf(""), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, roundToNearest(c.x)) << c.x;
}

TEST(MathUtil, SaturateToFiniteHoldsOverflowsAtTheLargestFiniteValue) {
    const float largest = std::numeric_limits<float>::max();
    // Volatile, so that the overflowing sum is made at run time as the
    // server makes it.
    volatile float twice = 3.4e38f;
    struct Case {
        float value;
        float expected;
    };
    // The sum of twice 3.4e38 is 6.8e38, beyond the largest float of about 3.403e38, so it reaches
    // the function as infinity. Finite values must come back unchanged.
    const Case cases[] = {{twice + twice, largest},
                          {-twice - twice, -largest},
                          {twice * 2.0f, largest},
                          {largest, largest},
                          {-2.5f, -2.5f},
                          {0.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(saturateToFinite(c.value), c.expected) << c.value;
    // NaN is not an overflow and passes through. It needs isnan, since NaN compares unequal even
    // to itself.
    EXPECT_TRUE(std::isnan(saturateToFinite(std::nanf(""))));
}

TEST(MathUtil, CheapLengths) {
    // The negative x shows that absolute values are used: 3 + 4 is 7 on the ground plane, and 5
    // more with y makes 12. The largest component is 4 without y and 5 with it.
    const Vector3 v(-3, 5, 4);
    EXPECT_EQ(7.0f, lengthXZManhattan(v));
    EXPECT_EQ(12.0f, lengthManhattan(v));
    EXPECT_EQ(4.0f, maxAbsXZ(v));
    EXPECT_EQ(5.0f, maxAbsComponent(v));
}

TEST(MathUtil, GroundPlaneBoxTests) {
    const AxisAlignedBox box(Vector3(0, 0, 0), Vector3(2, 1, 2));
    EXPECT_TRUE(boxContainsXZ(box, Vector3(2, 50, 0)));  // on a face, y ignored
    EXPECT_FALSE(boxContainsXZ(box, Vector3(2.01f, 0, 1)));

    struct Case {
        const char* name;
        AxisAlignedBox other;
        bool overlaps;
    };
    // Sharing a face counts as overlapping, in agreement with the point test above, and a gap in y
    // alone doesn't separate boxes.
    const Case cases[] = {
        {"sharing one face", AxisAlignedBox(Vector3(2, 0, 0), Vector3(4, 1, 2)), true},
        {"apart in x, overlapping in z", AxisAlignedBox(Vector3(3, 0, 0), Vector3(4, 1, 2)), false},
        {"apart in z", AxisAlignedBox(Vector3(0, 0, -3), Vector3(2, 1, -1)), false},
        {"apart only in y", AxisAlignedBox(Vector3(1, 10, 1), Vector3(3, 11, 3)), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.overlaps, boxesOverlapXZ(box, c.other)) << c.name;
        // The answer may not depend on which box comes first.
        EXPECT_EQ(c.overlaps, boxesOverlapXZ(c.other, box)) << c.name;
    }
}

TEST(MathUtil, OrientationFromDirection) {
    // A turn of 0.7 radians differs from the identity, so a returned fallback can't be mistaken
    // for a computed result.
    const Quaternion fallback(Ogre::Radian(0.7f), Vector3::UNIT_Y);
    // The reference direction is negative x, so it needs no turn. A length of 0.01 is already too
    // short to give a direction and yields the fallback, as zero does.
    EXPECT_EQ(Quaternion::IDENTITY, orientationFromDirection(Vector3(-1, 0, 0), fallback));
    EXPECT_EQ(fallback, orientationFromDirection(Vector3(0.01f, 0, 0), fallback));
    EXPECT_EQ(fallback, orientationFromDirection(Vector3::ZERO, fallback));

    // The turned reference direction points along the given one.
    for (const Vector3& direction : {Vector3(1, 0, 0), Vector3(0, 0, 3), Vector3(1, 2, -1)}) {
        // The first direction is exactly opposite to the reference, a half turn for which the two
        // vectors alone don't fix an axis. The other two aren't of unit length, hence the
        // normalised copy in the comparison.
        Vector3 turned = orientationFromDirection(direction, fallback) * Vector3(-1, 0, 0);
        EXPECT_TRUE(turned.positionEquals(direction.normalisedCopy(), 1e-5f)) << direction;
    }
}

TEST(MathUtil, HigherScoreFirst) {
    const std::pair<Person*, float> high(nullptr, 0.5f);
    const std::pair<Person*, float> low(nullptr, 0.2f);
    const std::pair<Person*, float> same(nullptr, 0.5f);
    const std::pair<Person*, float> nan(nullptr, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(higherScoreFirst(high, low));
    EXPECT_FALSE(higherScoreFirst(low, high));
    // Equal scores must compare false both ways, because std::sort requires a strict ordering. A
    // NaN score also goes before nothing, and nothing goes before it.
    EXPECT_FALSE(higherScoreFirst(high, same));
    EXPECT_FALSE(higherScoreFirst(same, high));
    EXPECT_FALSE(higherScoreFirst(nan, low));
    EXPECT_FALSE(higherScoreFirst(low, nan));

    std::vector<std::pair<Person*, float>> list = {low, high, {nullptr, 0.9f}};
    std::sort(list.begin(), list.end(), higherScoreFirst);
    EXPECT_EQ(0.9f, list[0].second);
    EXPECT_EQ(0.2f, list[2].second);
}
