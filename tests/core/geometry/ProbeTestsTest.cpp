/*
 * Tests a rectangular probe lying ahead of a body against circles and four-cornered footprints on
 * the ground. The obstacle is brought into the body's space by a world-to-local matrix, where the
 * probe runs along +z between two corner points. Results are the sideways shift that clears the
 * obstacle, how far ahead it lies, or a push that separates the two. Most cases use the identity
 * matrix so that the numbers can be read directly, and outputs preset to -99 show that a miss
 * writes nothing.
 */
#include "core/geometry/ProbeTests.h"

#include <OgreMath.h>
#include <OgreQuaternion.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using Ogre::Vector3;

namespace {

// Footprint corners of the ground rectangle x0..x1, z0..z1 in the order
// c0 (x0, z0), c1 (x1, z0), c2 (x0, z1), c3 (x1, z1).
struct Quad {
    Vector3 c[4];
};

// c0 and c3 are opposite corners, so the outline runs c0, c1, c3, c2, and the two edge directions
// can be taken from c0 to c1 and from c0 to c2. diamond keeps the same layout.
Quad rect(float x0, float x1, float z0, float z1) {
    return {{{x0, 0, z0}, {x1, 0, z0}, {x0, 0, z1}, {x1, 0, z1}}};
}

// A square turned 45 degrees about (x, z), reaching h from it along the axes.
Quad diamond(float x, float z, float h) {
    return {{{x, 0, z - h}, {x + h, 0, z}, {x - h, 0, z}, {x, 0, z + h}}};
}

// The probe is 2 wide, centred on the body's z axis, and starts at the body itself.
const Vector3 PROBE_LO(-1, 0, 0);
const Vector3 PROBE_HI(1, 0, 10);

}  // namespace

TEST(ProbeAgainstCircle, ShiftsAndFront) {
    struct Case {
        std::string name;
        Vector3 centre;
        bool overlap;
        // lateral is the shorter shift and other the one past the opposite side. With half width 1
        // and radius 0.5, a centre at x = 0.8 gives 0.8 - 1.5 = -0.7 and 0.8 + 1.5 = 2.3. A centre
        // at x = 0 goes to +x. front is the far edge, z plus radius.
        float lateral, front, other;
    };
    const Case cases[] = {
        {"on the centre line", {0, 7, 5}, true, 1.5f, 5.5f, -1.5f},
        {"right of the centre line", {0.8f, 0, 3}, true, -0.7f, 3.5f, 2.3f},
        {"left, near the start", {-0.9f, 0, 0.2f}, true, 0.6f, 0.7f, -2.4f},
        {"beside", {2, 0, 3}, false, -99, -99, -99},
        {"behind", {0, 0, -0.6f}, false, -99, -99, -99},
    };
    for (const Case& c : cases) {
        float lateral = -99, front = -99, other = -99;
        EXPECT_EQ(c.overlap, probeOverlapsCircleXZ(c.centre, 0.5f, PROBE_LO, PROBE_HI,
                                                   Ogre::Matrix4::IDENTITY, lateral, front))
            << c.name;
        EXPECT_NEAR(c.lateral, lateral, 1e-5f) << c.name;
        EXPECT_NEAR(c.front, front, 1e-5f) << c.name;
        // Reset so that results left from the first call cannot satisfy the checks on the second.
        lateral = front = -99;
        EXPECT_EQ(c.overlap, probeOverlapsCircleBothSidesXZ(c.centre, 0.5f, PROBE_LO, PROBE_HI,
                                                            Ogre::Matrix4::IDENTITY, lateral, front,
                                                            other))
            << c.name;
        EXPECT_NEAR(c.lateral, lateral, 1e-5f) << c.name;
        EXPECT_NEAR(c.front, front, 1e-5f) << c.name;
        EXPECT_NEAR(c.other, other, 1e-5f) << c.name;
    }

    // A body at (10, 0, 10) facing world +x: its local x is world -z.
    Ogre::Matrix4 m;
    m.makeInverseTransform({10, 0, 10}, Vector3::UNIT_SCALE,
                           Ogre::Quaternion(Ogre::Degree(90), Vector3::UNIT_Y));
    float lateral = -99, front = -99;
    // Relative to the body the centre is (3, 0, -0.8), which is x = 0.8 and z = 3 in its own
    // space, so the shifts match the case right of the centre line.
    ASSERT_TRUE(probeOverlapsCircleXZ({13, 0, 9.2f}, 0.5f, PROBE_LO, PROBE_HI, m, lateral, front));
    EXPECT_NEAR(-0.7f, lateral, 1e-5f);
    EXPECT_NEAR(3.5f, front, 1e-5f);
}

TEST(ProbeAgainstQuad, SideToPassAndNearestFront) {
    struct Case {
        std::string name;
        Quad quad;
        float widthFactor;
        bool overlap;
        // front is the least z among the corners that count for the side passed, not among points
        // on the edges. The diamond over the probe's corner has a nearer corner at z = 9.4, but at
        // x = 1.4 it is outside the lane, so 10.4 is reported. Where no corner counts, 10000
        // remains.
        float lateral, front, other;
    };
    const Case cases[] = {
        {"centred on the probe's axis: passed on +x", rect(-0.5f, 0.5f, 4, 6), 1, true, 1.5f, 4, -1.5f},
        {"right of the axis: passed on its -x side", rect(0.5f, 2, 2, 3), 1, true, -0.5f, 2, 3},
        {"left of the axis: passed on its +x side", rect(-2, -0.5f, 7, 12), 1, true, 0.5f, 7, -3},
        {"beyond the lane on -x: no plus front", rect(-3, -1, 4, 6), 1, true, 0, 10000, -4},
        {"widened probe reaches it", rect(1.5f, 3, 2, 3), 2, true, -0.5f, 2, 5},
        {"outside the narrow probe", rect(1.5f, 3, 2, 3), 1, false, -99, -99, -99},
        {"ahead of the probe", rect(-0.5f, 0.5f, 10.5f, 12), 1, false, -99, -99, -99},
        {"turned 45 degrees off the probe's corner", diamond(1.6f, 10.6f, 1), 1, false, -99, -99, -99},
        {"turned 45 degrees over the probe's corner", diamond(1.4f, 10.4f, 1), 1, true, -0.6f, 10.4f,
         3.4f},
    };
    for (const Case& c : cases) {
        float lateral = -99, front = -99, other = -99;
        EXPECT_EQ(c.overlap, probeOverlapsQuadXZ(c.widthFactor, c.quad.c[0], c.quad.c[1], c.quad.c[2],
                                                 c.quad.c[3], Ogre::Matrix4::IDENTITY, PROBE_LO,
                                                 PROBE_HI, lateral, front, &other))
            << c.name;
        EXPECT_NEAR(c.lateral, lateral, 1e-5f) << c.name;
        EXPECT_NEAR(c.front, front, 1e-5f) << c.name;
        EXPECT_NEAR(c.other, other, 1e-5f) << c.name;
    }
    // The other shift is optional.
    const Quad q = rect(0.5f, 2, 2, 3);
    float lateral = -99, front = -99;
    EXPECT_TRUE(probeOverlapsQuadXZ(1, q.c[0], q.c[1], q.c[2], q.c[3], Ogre::Matrix4::IDENTITY, PROBE_LO,
                                    PROBE_HI, lateral, front));
    EXPECT_FLOAT_EQ(-0.5f, lateral);
}

TEST(ProbeAgainstQuad, LaneFrontsLowerOnlyWithinReach) {
    float frontMinus = 10000, frontPlus = 10000, min = -99, max = -99;
    // Two corners exactly at x = w, two beyond it.
    projectQuadWithLaneFronts({1, 0, 4}, {3, 0, 4}, {1, 0, 6}, {3, 0, 6}, Vector3::UNIT_Z, 1, frontMinus,
                              frontPlus, min, max);
    // A corner lowers this front only when its x is below w, and 1 is not below 1. The other front
    // needs x above -w, which holds for all four corners.
    EXPECT_EQ(10000, frontMinus);
    EXPECT_EQ(4, frontPlus);
    EXPECT_EQ(4, min);
    EXPECT_EQ(6, max);
    // A corner inside the lane lowers both, and the fronts only ever go down.
    projectQuadWithLaneFronts({0, 0, 3}, {-1, 0, 5}, {3, 0, 8}, {3, 0, 9}, Vector3::UNIT_Z, 1, frontMinus,
                              frontPlus, min, max);
    // The corner at (0, 3) is within both limits. The fronts carry over between calls, so the
    // caller must set them before the first one, while min and max are written afresh.
    EXPECT_EQ(3, frontMinus);
    EXPECT_EQ(3, frontPlus);
    EXPECT_EQ(3, min);
    EXPECT_EQ(9, max);
}

TEST(ProbePushOutOfQuad, LeastMoveWithTieOrder) {
    const Vector3 squareLo(-1, 0, -1), squareHi(1, 0, 1);
    struct Case {
        std::string name;
        Quad quad;
        float radius;
        Vector3 lo, hi;
        bool overlap;
        // The least separating move, in the probe's space. For the large diamond an axis push
        // would be 11, but along either diagonal it is about 8.49; of those two equal moves the
        // one in the direction from c0 to c2 is taken, (-6, 6). Equal pushes along x and z go to
        // z.
        float pushX, pushZ;
    };
    const Case cases[] = {
        {"edge along x equal to x: same push", rect(0.5f, 3, -5, 5), 0.25f, {-1, 0, 0}, {1, 0, 2}, true,
         -0.75f, 0},
        {"edge along -x equal to x: same push", {{{3, 0, -5}, {0.5f, 0, -5}, {3, 0, 5}, {0.5f, 0, 5}}}, 0.25f,
         {-1, 0, 0}, {1, 0, 2}, true, -0.75f, 0},
        {"x equal to z, edges longer: z", diamond(0, 0, 0.5f), 0, squareLo, squareHi, true, 0, 1.5f},
        {"e1 equal to e2, shorter than the axes: e2", diamond(0, 0, 10), 0, squareLo, squareHi, true,
         -6, 6},
        {"ahead, reached by the growth", rect(-0.5f, 0.5f, 1.2f, 3), 0.5f, squareLo, squareHi, true, 0,
         -0.3f},
        {"ahead, out of reach", rect(-0.5f, 0.5f, 1.6f, 3), 0.5f, squareLo, squareHi, false, -99, -99},
    };
    for (const Case& c : cases) {
        float pushX = -99, pushZ = -99;
        EXPECT_EQ(c.overlap, probePushOutOfQuadXZ(c.radius, c.quad.c[0], c.quad.c[1], c.quad.c[2],
                                                  c.quad.c[3], Ogre::Matrix4::IDENTITY, c.lo, c.hi,
                                                  pushX, pushZ))
            << c.name;
        EXPECT_NEAR(c.pushX, pushX, 1e-4f) << c.name;
        EXPECT_NEAR(c.pushZ, pushZ, 1e-4f) << c.name;
    }
}

TEST(ExtremeDirections, FirstAmongEqualsAndUnnormalised) {
    struct Case {
        std::string name;
        Vector3 p[4];
        Vector3 d;
        // Ranked by the cosine with d but returned at the original length: (3, 0, 0) and (5, 0, 0)
        // tie, so the earlier one is returned as it is. A zero vector counts as cosine 0, below
        // the 0.707 of its neighbours.
        Vector3 least, greatest;
    };
    // One such component makes the call leave both outputs alone, even though the other three
    // vectors could be ranked.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector3 untouched(7, 7, 7);
    const Case cases[] = {
        {"distinct", {{1, 0, 0}, {0, 0, 5}, {-2, 0, 0}, {0, 0, -1}}, {1, 0, 0}, {-2, 0, 0}, {1, 0, 0}},
        {"equals pick the earlier", {{0, 0, 1}, {3, 0, 0}, {5, 0, 0}, {0, 0, -2}}, {1, 0, 0}, {0, 0, 1},
         {3, 0, 0}},
        {"zero vector", {{0, 0, 0}, {-1, 0, 1}, {1, 0, 1}, {0, 0, 4}}, {0, 0, 1}, {0, 0, 0}, {0, 0, 4}},
        {"not a number", {{1, 0, 0}, {nan, 0, 0}, {-2, 0, 0}, {0, 0, -1}}, {1, 0, 0}, untouched, untouched},
    };
    for (const Case& c : cases) {
        Vector3 least = untouched, greatest = untouched;
        extremeDirections(c.p[0], c.p[1], c.p[2], c.p[3], c.d, least, greatest);
        EXPECT_EQ(c.least, least) << c.name;
        EXPECT_EQ(c.greatest, greatest) << c.name;
    }
}
