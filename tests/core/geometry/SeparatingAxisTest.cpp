/*
 * Runs interval, projection, ground-rectangle and oriented-box contact functions on small
 * hand-computed inputs. In the table tests the outputs start at values such as 99, -99 or (7, 7,
 * 7) that no expected result uses, so a case also shows which outputs a miss leaves alone. The
 * circle and sphere tables use an identity transform; one further contact on a turned box then
 * covers the way into the box's space and the normal's way back to the world.
 */
#include "core/geometry/SeparatingAxis.h"

#include <OgreMath.h>

#include <gtest/gtest.h>

#include <string>

using Ogre::Vector3;

namespace {

// Inverse of placing a box at position with this orientation and scale one. Callers pass the same
// orientation to the hit function, because the matrix and the quaternion must describe one
// placement.
Ogre::Matrix4 boxWorldToLocal(const Vector3& position, const Ogre::Quaternion& orientation) {
    Ogre::Matrix4 m;
    m.makeInverseTransform(position, Vector3::UNIT_SCALE, orientation);
    return m;
}

}  // namespace

TEST(IntervalPenetration, TouchingMeetsAndTiesMoveTowardsMinus) {
    struct Case {
        std::string name;
        float f0, f1, s0, s1;
        bool meet;
        // pen is the signed move of the second interval that just clears the first. For 0..2
        // against 1.5..3 the candidates are 2 - 1.5 = 0.5 and 0 - 3 = -3; the shorter becomes pen
        // and the longer other. With -1..1 against -0.5..0.5 both are 1.5 long and the negative
        // one wins.
        float pen, other;
    };
    const Case cases[] = {
        {"overlapping the top", 0, 2, 1.5f, 3, true, 0.5f, -3},
        {"overlapping the bottom", 0, 2, -1, 0.5f, true, -0.5f, 3},
        {"centred", -1, 1, -0.5f, 0.5f, true, -1.5f, 1.5f},
        {"touching from above", 0, 2, 2, 3, true, 0, -3},
        {"touching far from the origin", -10000, 0.3f, 0.3f, 0.3f, true, 0, -10000.3f},
        {"apart", 0, 2, 2.5f, 3, false, -0.5f, 99},
    };
    for (const Case& c : cases) {
        // The apart case returns false yet still writes pen (2 - 2.5 = -0.5), while other keeps
        // its 99. So other has a meaning only after a meeting.
        float pen = 99, other = 99;
        EXPECT_EQ(c.meet, intervalPenetration(c.f0, c.f1, c.s0, c.s1, pen, other)) << c.name;
        EXPECT_FLOAT_EQ(c.pen, pen) << c.name;
        EXPECT_FLOAT_EQ(c.other, other) << c.name;
        EXPECT_EQ(c.meet, overlapMeasure(c.f0, c.f1, c.s0, c.s1) >= 0) << c.name;
        if (c.meet) {
            EXPECT_FLOAT_EQ(c.pen, intervalMove(c.f0, c.f1, c.s0, c.s1)) << c.name;
        }
    }
}

TEST(Projections, QuadRectAndEmptyList) {
    float min = 5, max = 6;
    projectPointsOnAxis(nullptr, 0, Vector3::UNIT_X, min, max);
    EXPECT_EQ(5, min);
    EXPECT_EQ(6, max);

    // The corners give 1, -1, 3 and -4. The axis is not normalised, so the interval is in units of
    // its length.
    projectQuadOnAxis({1, 0, 0}, {-2, 0, 1}, {3, 9, 0}, {0, 0, -4}, Vector3(1, 0, 1), min, max);
    EXPECT_EQ(-4, min);
    EXPECT_EQ(3, max);

    // The rectangle's other two corners are (3, 0, 1) and (1, 0, 5).
    projectRectXZOnAxis({1, 0, 1}, {3, 7, 5}, Vector3(1, 0, -1), min, max);
    // The two corners passed in give just 0 and -2 on this axis; both ends of the range come from
    // the derived corners.
    EXPECT_EQ(-4, min);
    EXPECT_EQ(2, max);

    boxIntervalY({1, 2, 3}, {4, 5, 6}, min, max);
    EXPECT_EQ(2, min);
    EXPECT_EQ(5, max);
}

TEST(GroundRectangles, BoundsAreInside) {
    const Vector3 lo(0, 5, 0), hi(2, 6, 3);
    EXPECT_TRUE(pointWithinXZ({0, -100, 3}, lo, hi));
    EXPECT_TRUE(pointWithinXZ({2, 100, 0}, lo, hi));
    EXPECT_FALSE(pointWithinXZ({2.01f, 5, 1}, lo, hi));
    EXPECT_FALSE(pointWithinXZ({1, 5, -0.01f}, lo, hi));
    EXPECT_TRUE(pointWithinBoxXZ({1, 50, 1}, Ogre::AxisAlignedBox(lo, hi)));
    // The rectangles share the single point x = 2, z = 3, and that counts as overlap.
    EXPECT_TRUE(rectsOverlapXZ(lo, hi, {2, 0, 3}, {4, 0, 4}));
    EXPECT_FALSE(rectsOverlapXZ(lo, hi, {2.5f, 0, 0}, {4, 0, 4}));
}

TEST(CircleAgainstOrientedBox, SquareNearFacesTrueCircleNearCorners) {
    const Vector3 untouched(7, 7, 7);
    // Beside a face the circle counts as its bounding square: at x = 1.5 with radius 1 it reaches
    // back to 0.5, so the depth is 1 - 0.5. Past a corner the real distance counts: (1.3, 2.4)
    // lies (0.3, 0.4) from corner (1, 2), distance 0.5, depth 0.5. An offset of (0.8, 0.8) is
    // about 1.13 away and misses.
    struct Case {
        std::string name;
        Vector3 centre;
        float radius;
        bool contact;
        // An exact touch is a contact with a zero normal, so a caller can't assume unit length.
        // Equal x and z pushes go to z, and equal pushes to either side go towards minus.
        Vector3 normal;
        float depth;
    };
    // Box from (-1, -1, -2) to (1, 1, 2).
    const Case cases[] = {
        {"beside the +x face", {1.5f, 9, 0}, 1, true, {1, 0, 0}, 0.5f},
        {"touching the +x face", {2, 0, 0}, 1, true, Vector3::ZERO, 0},
        {"near a corner", {1.3f, 0, 2.4f}, 1, true, {0.6f, 0, 0.8f}, 0.5f},
        {"off a corner, square overlapping", {1.8f, 0, 2.8f}, 1, false, untouched, -99},
        {"equal x and z pushes", {0.5f, 0, 1.5f}, 1, true, {0, 0, 1}, 1.5f},
        {"centred in x", {0, 0, 0}, 0.5f, true, {-1, 0, 0}, 1.5f},
        {"clear", {2.5f, 0, 0}, 1, false, untouched, -99},
    };
    const Ogre::AxisAlignedBox box({-1, -1, -2}, {1, 1, 2});
    for (const Case& c : cases) {
        Vector3 normal = untouched;
        float depth = -99;
        EXPECT_EQ(c.contact, circleHitsOrientedBoxXZ(c.centre, c.radius, box.getMinimum(), box.getMaximum(),
                                                     Ogre::Quaternion::IDENTITY,
                                                     Ogre::Matrix4::IDENTITY, normal, depth))
            << c.name;
        EXPECT_TRUE(normal.positionEquals(c.normal, 1e-5f)) << c.name << ": " << normal;
        EXPECT_NEAR(c.depth, depth, 1e-5f) << c.name;
    }

    // Turned a quarter turn at (10, 0, 0): local +x is world -z.
    const Ogre::Quaternion q(Ogre::Degree(90), Vector3::UNIT_Y);
    Vector3 normal;
    float depth = -99;
    // In the box's space the centre is (1.5, 0, 0), the same contact as the first table case.
    ASSERT_TRUE(circleHitsOrientedBoxXZ(1, Vector3(10, 0, -1.5f), box, q, boxWorldToLocal({10, 0, 0}, q),
                                        normal, depth));
    EXPECT_TRUE(normal.positionEquals({0, 0, -1}, 1e-5f)) << normal;
    EXPECT_NEAR(0.5f, depth, 1e-5f);
}

TEST(SphereAgainstBoxes, StepRuleAndTieOrder) {
    // Box from (-1, 0, -1) to (1, 2, 1), body radius 0.5.
    const Vector3 untouched(7, 7, 7);
    struct Case {
        std::string name;
        bool grounded;
        // A grounded body whose centre is no more than step below the top is lifted, even if a
        // sideways push is shorter: 2 - 1.7 = 0.3 beats 0.2. At 1.4 the gap is 0.6 and the side
        // push wins. A step of -1 turns the rule off.
        float step;
        Vector3 centre;
        bool contact;
        Vector3 normal;
        float depth;
        // Axis of the push in the box's own space. The sphere function has no such output, so its
        // rows keep -9.
        int axis;
    };
    const Case cases[] = {
        {"within a step of the top: lifted", true, 0.5f, {1.3f, 1.7f, 0}, true, {0, 1, 0}, 0.3f, 1},
        {"no step rule: shortest push", true, -1, {1.3f, 1.7f, 0}, true, {1, 0, 0}, 0.2f, 0},
        {"more than a step below the top", true, 0.5f, {1.3f, 1.4f, 0}, true, {1, 0, 0}, 0.2f, 0},
        {"equal x and z", true, -1, {1.3f, 1, 1.3f}, true, {0, 0, 1}, 0.2f, 2},
        {"x equal to y", true, -1, {1, 1.5f, 0}, true, {0, 1, 0}, 0.5f, 1},
        {"centre below the bottom", true, -1, {1.3f, -1, 0}, true, {1, 0, 0}, 0.2f, 0},
        {"centre above the top", true, 0.5f, {0, 2.1f, 0}, false, untouched, -99, -9},
        {"sphere centred: pushed towards minus", false, -1, {0, 1, 0}, true, {0, -1, 0}, 1.5f, -9},
        {"sphere touching a face", false, -1, {1.5f, 1, 0}, true, Vector3::ZERO, 0, -9},
        {"sphere above the top", false, -1, {0, 2.6f, 0}, false, untouched, -99, -9},
    };
    const Ogre::AxisAlignedBox box({-1, 0, -1}, {1, 2, 1});
    for (const Case& c : cases) {
        Vector3 normal = untouched;
        float depth = -99;
        int axis = -9;
        const bool contact =
            c.grounded ? sphereHitsGroundedBox(0.5f, c.centre, box, Ogre::Quaternion::IDENTITY,
                                               Ogre::Matrix4::IDENTITY, c.step, normal, depth, axis)
                       : sphereHitsOrientedBox(0.5f, c.centre, box, Ogre::Quaternion::IDENTITY,
                                               Ogre::Matrix4::IDENTITY, c.step, normal, depth);
        EXPECT_EQ(c.contact, contact) << c.name;
        EXPECT_TRUE(normal.positionEquals(c.normal, 1e-5f)) << c.name << ": " << normal;
        EXPECT_NEAR(c.depth, depth, 1e-5f) << c.name;
        EXPECT_EQ(c.axis, axis) << c.name;
    }

    // The normal comes back in the world: a box turned a quarter turn pushes
    // along world -z what its own x axis pushes.
    const Ogre::Quaternion q(Ogre::Degree(90), Vector3::UNIT_Y);
    Vector3 normal;
    float depth;
    int axis;
    ASSERT_TRUE(sphereHitsGroundedBox(0.5f, Vector3(5, 1, -1.3f), box, q, boxWorldToLocal({5, 0, 0}, q), -1,
                                      normal, depth, axis));
    // The axis stays 0, the box's x, although the world normal points along -z.
    EXPECT_EQ(0, axis);
    EXPECT_TRUE(normal.positionEquals({0, 0, -1}, 1e-5f)) << normal;
    EXPECT_NEAR(0.2f, depth, 1e-5f);
}
