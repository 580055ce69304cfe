/*
 * Checks headings, compass words, angle arithmetic, limited turns and ballistic launches in the
 * ground plane, where x and z count and y is height. Angles grow from +x towards +z, and a heading
 * along +x is a full turn rather than zero. The signed angle used to judge turns is built on
 * crossXZ, so a wrong sign there would also upset the turning cases. The launch cases hold no
 * expected vectors: they fly the returned velocity to the target and compare the height on
 * arrival.
 */
#include "core/geometry/Directions.h"

#include <OgreMath.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using Ogre::Vector3;

namespace {

const float PI = Ogre::Math::PI;

// Angle from a to b about the vertical, positive from +x towards +z.
float turnedAngle(const Vector3& a, const Vector3& b) {
    // Swapping the arguments and negating cancel out: from (1, 0, 0) to (0, 0, 1) crossXZ(b, a) is
    // -1, so atan2(1, 0) gives +pi/2.
    return std::atan2(crossXZ(b, a) * -1, a.x * b.x + a.z * b.z);
}

}  // namespace

TEST(GroundDirections, CrossAndQuarterTurn) {
    EXPECT_EQ(1, crossXZ({1, 5, 0}, {0, 7, 1}));
    EXPECT_EQ(-1, crossXZ({0, 0, 1}, {1, 0, 0}));
    EXPECT_EQ(Vector3(-3, 0, 2), perpendicularXZ({2, 9, 3}));
}

TEST(Headings, RangeAndEnds) {
    struct Case {
        Vector3 v;
        float heading;
    };
    const Case cases[] = {
        {{1, 0, 0}, 2 * PI},
        {{0, 0, 1}, PI / 2},
        {{-1, 0, 0}, PI},
        {{0, 0, -1}, 3 * PI / 2},
        {{0.6f, 7, 0.8f}, std::acos(0.6f)},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.heading, headingOfVector(c.v)) << c.v;
    // Cosines a hair outside [-1, 1] from rounding give the end, not NaN.
    EXPECT_EQ(0, angleFromCosine(1.0000001f, 1));
    EXPECT_FLOAT_EQ(PI, angleFromCosine(-1.0001f, 1));
    // The second argument chooses the half of the circle. With 1 a cosine clamped to 1 gives 0, as
    // above; with 0 the angle is taken from the far half, so the same cosine gives the full turn.
    EXPECT_FLOAT_EQ(2 * PI, angleFromCosine(1.0001f, 0));
}

TEST(CompassWords, EightSectorsWithEastAlongMinusX) {
    struct Case {
        Vector3 v;
        std::string word;
    };
    const Case cases[] = {
        {{-1, 0, 0}, "east"},      {{-1, 0, 1}, "northeast"}, {{0, 0, 1}, "north"},
        {{1, 0, 1}, "northwest"},  {{1, 0, 0}, "west"},       {{1, 0, -1}, "southwest"},
        {{0, 0, -1}, "south"},     {{-1, 0, -1}, "southeast"}, {{-10, 4, 0.1f}, "east"},
        {{-10, 0, -0.1f}, "east"}, {{0, 0, 0}, "south"},      {{0, 5, 0}, "south"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.word, compassName(c.v)) << c.v;
}

TEST(CompassWords, ExactBoundTakesTheLaterWord) {
    // No float cosine gives exactly pi/8, so the rule is shown on every bound
    // that a unit direction can reach exactly, and on the nearest directions
    // either side of pi/8.
    const std::string words[8] = {"east", "northeast", "north", "northwest",
                                  "west", "southwest", "south", "southeast"};
    int boundsReached = 0;
    for (int k = 1; k < 16; k += 2) {
        const float bound = PI * k / 8;
        const float side = k < 8 ? 1.0f : -1.0f;
        float u = std::cos(bound);
        for (int i = 0; i < 64; ++i)
            u = std::nextafter(u, -2.0f);
        // Walks 128 neighbouring floats, starting 64 below cos(bound). The targets -2 and 2 lie
        // outside the range of a cosine, so the steps keep their direction even near -1 and 1.
        for (int i = 0; i < 128; ++i, u = std::nextafter(u, 2.0f)) {
            const float s = side * std::sqrt(1 - u * u);
            // Only pairs whose computed length is exactly 1 are used, so dividing by the length
            // could not shift the angle.
            if (std::sqrt(u * u + s * s) != 1)
                continue;
            const float a = angleFromCosine(u, s);
            // k / 2 is the sector before the bound: for k = 3 that is 1, "northeast", and from 3 *
            // pi / 8 on it is 2, "north". For k = 15 the modulo wraps 8 back to "east".
            const std::string& expected = words[(a < bound ? k / 2 : k / 2 + 1) % 8];
            EXPECT_EQ(expected, compassName({-u, 0, s})) << "angle " << a << " near bound " << k;
            if (a == bound)
                ++boundsReached;
        }
    }
    // Without this check the loop could pass without having met an angle equal to its bound.
    EXPECT_GE(boundsReached, 7);
}

TEST(AngleArithmetic, DeltaAndArcs) {
    // The delta runs upwards from the first angle to the second, so going from 2 to 1 takes 2 * PI
    // - 1, and equal angles are a full turn apart, not zero.
    EXPECT_FLOAT_EQ(2 * PI, angleDelta(1, 1));
    EXPECT_FLOAT_EQ(2 * PI - 1, angleDelta(2, 1));
    EXPECT_FLOAT_EQ(1, angleDelta(1, 2));

    struct Case {
        float a, lo, hi;
        bool inside;
    };
    // With lo above hi the arc runs through zero and leaves out hi, as 0.5 in 5.5..0.5 shows. With
    // lo below hi both ends belong to it.
    const Case cases[] = {
        {6.0f, 5.5f, 0.5f, true},  {0.2f, 5.5f, 0.5f, true},  {0.5f, 5.5f, 0.5f, false},
        {5.5f, 5.5f, 0.5f, true},  {3.0f, 5.5f, 0.5f, false}, {0.5f, 0.5f, 1.5f, true},
        {1.5f, 0.5f, 1.5f, true},  {1.6f, 0.5f, 1.5f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, angleInArc(c.a, c.lo, c.hi)) << c.a << " in " << c.lo << ".." << c.hi;
}

TEST(Turning, RotationByCosine) {
    EXPECT_TRUE(rotateByCosineXZ({1, 0, 0}, 0, 1).positionEquals({0, 0, -1}, 1e-6f));
    EXPECT_TRUE(rotateByCosineXZ({1, 0, 0}, 0, -1).positionEquals({0, 0, 1}, 1e-6f));
    EXPECT_TRUE(rotateByCosineXZ({1, 0, 0}, 0, 0).positionEquals({0, 0, -1}, 1e-6f));
    EXPECT_TRUE(rotateByCosineXZ({0, 2, 0}, 0.5f, 1).positionEquals({0, 1, 0}, 1e-6f));
    // A cosine past 1 from rounding turns by nothing rather than giving NaN.
    EXPECT_TRUE(rotateByCosineXZ({1, 0, 0}, 1.0000001f, 1).positionEquals({1, 0, 0}, 1e-6f));
}

TEST(Turning, LimitedTurnTowardsTarget) {
    const float limit = std::acos(0.95f);
    const Vector3 east(1, 0, 0);
    const Vector3 tenDegrees(std::cos(0.1745f), 0, std::sin(0.1745f));
    struct Case {
        std::string name;
        Vector3 current, target;
        bool withAvoid;
        // The turn is reversed when this direction lies between current and target on the way
        // round. Beyond the target or on the other side it changes nothing.
        Vector3 avoid;
        float turned;
    };
    const Case cases[] = {
        {"already facing", east, east, false, {}, 0},
        {"within one turn lands on the target", east, tenDegrees, false, {}, 0.1745f},
        {"quarter turn away turns by the limit", east, {0, 0, 1}, false, {}, limit},
        {"quarter turn the other way", east, {0, 0, -1}, false, {}, -limit},
        {"exactly behind turns with a positive sine", east, {-1, 0, 0}, false, {}, -limit},
        {"avoid between current and target", east, {0, 0, 1}, true, {0.7f, 0, 0.7f}, -limit},
        {"avoid beyond the target", east, {0, 0, 1}, true, {-0.7f, 0, 0.7f}, limit},
        {"avoid on the other side", east, {0, 0, 1}, true, {0.7f, 0, -0.7f}, limit},
    };
    for (const Case& c : cases) {
        const Vector3 turned =
            turnTowardsLimited(c.current, c.target, 0.95f, c.withAvoid ? &c.avoid : nullptr);
        EXPECT_NEAR(c.turned, turnedAngle(c.current, turned), 1e-5f) << c.name;
        EXPECT_NEAR(1, turned.length(), 1e-5f) << c.name;
    }
    // The dot product is exactly 1 although the target is slightly off in z, so current comes back
    // unchanged.
    EXPECT_EQ(east, turnTowardsLimited(east, {1, 0, 0.001f}, 0.95f));
    // The caller's own dot product decides whether the turn lands on the target.
    EXPECT_TRUE(turnTowardsCosine(east, {0, 0, 1}, 0.95f, 0.97f).positionEquals(
        rotateByCosineXZ(east, 0.97f, -1), 1e-6f));
}

TEST(BallisticLaunch, PassesThroughTheTarget) {
    const float g = 9.81f;
    const Vector3 source(1, 2, 3);
    struct Case {
        std::string name;
        Vector3 target;
        float speed;
        bool low;
    };
    const Case cases[] = {
        {"level, low arc", {31, 2, 3}, 20, true},
        {"level, high arc", {31, 2, 3}, 20, false},
        {"uphill, low arc", {11, 7, -7}, 25, true},
        {"downhill, high arc", {-19, -8, 3}, 18, false},
    };
    for (const Case& c : cases) {
        const Vector3 velocity = ballisticLaunch(c.target, source, c.speed, g, c.low, true);
        EXPECT_NEAR(c.speed, velocity.length(), 1e-3f) << c.name;
        const Vector3 delta = c.target - source;
        const float d = std::sqrt(delta.x * delta.x + delta.z * delta.z);
        const float flat = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
        // The flat speed stays constant in flight, so this is the arrival time. For the low level
        // shot it is 30 / 18.3, about 1.64.
        const float time = d / flat;
        EXPECT_NEAR(delta.y, velocity.y * time - g * time * time / 2, 1e-2f) << c.name;
        EXPECT_NEAR(0, crossXZ(velocity, delta), 1e-3f) << c.name;

        // Unscaled: the launch line's point above the target.
        const Vector3 aim = ballisticLaunch(c.target, source, c.speed, g, c.low, false);
        EXPECT_EQ(delta.x, aim.x) << c.name;
        EXPECT_EQ(delta.z, aim.z) << c.name;
        EXPECT_NEAR(velocity.y / flat * d, aim.y, 1e-2f) << c.name;
    }
    const Vector3 high = ballisticLaunch({31, 2, 3}, source, 20, g, false, true);
    const Vector3 low = ballisticLaunch({31, 2, 3}, source, 20, g, true, true);
    EXPECT_GT(high.y, low.y);

    // Straight above and out of reach: still a finite aim.
    for (const Vector3& target : {Vector3(1, 12, 3), Vector3(1001, 2, 3)}) {
        // At speed 5 a shot rises at most 25 / 19.62, about 1.27, and carries about 2.55 on the
        // level, so neither 10 up nor 1000 across can be reached.
        const Vector3 v = ballisticLaunch(target, source, 5, g, true, true);
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << target;
        EXPECT_NEAR(5, v.length(), 1e-3f) << target;
    }
}
