/*
 * Exercises ray, segment, point and round-body intersection tests through tables of hand-worked
 * cases, with most of the weight on boundaries. Outputs start at 7 or -99 so that a case can tell
 * a written value from an untouched one. The overlap and segment tests leave their outputs alone
 * on a miss, while the ray tests against a circle or cylinder and the triangle test still write
 * theirs. Touching is not uniform either: circles and spheres that just touch do not overlap, but
 * the capsule and cylinder tests report a contact of depth 0.
 */
#include "core/geometry/Intersections.h"

#include <OgreMath.h>
#include <OgreQuaternion.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using Ogre::Vector3;

namespace {

// Takes the pose of the body in the world and returns the inverse, since the functions under test
// bring world points into the space of the box.
Ogre::Matrix4 worldToLocal(const Vector3& position, const Ogre::Quaternion& orientation) {
    Ogre::Matrix4 m;
    m.makeInverseTransform(position, Vector3::UNIT_SCALE, orientation);
    return m;
}

Ogre::Quaternion yaw(float degrees) {
    return Ogre::Quaternion(Ogre::Degree(degrees), Vector3::UNIT_Y);
}

}  // namespace

TEST(RayAgainstUprightCylinder, SideHitsWithinTheHeightBandOnly) {
    // Cylinder of radius 1 and height 2 standing on the origin.
    struct Case {
        std::string name;
        Vector3 origin, direction;
        bool hit;
        // Expected on misses as well. The ray (-1.5, 2.6) + t * (1, -1) enters the circle at t =
        // 0.5 at height 2.1, above the top, so it misses although it would go on through the cap,
        // and t is still 0.5.
        float t;
    };
    const Case cases[] = {
        {"straight at the side", {-5, 1, 0}, {1, 0, 0}, true, 4},
        {"hit point exactly at the base", {-5, -1, 0}, {1, 0.25f, 0}, true, 4},
        {"hit point exactly at the top", {-5, 3, 0}, {1, -0.25f, 0}, true, 4},
        {"crossing above the top", {-5, 2.5f, 0}, {1, 0, 0}, false, 4},
        {"origin inside, judged at its own height", {0.5f, 1, 0}, {1, 0, 0}, true, 0},
        {"origin inside above the top", {0.5f, 3, 0}, {0, -1, 0}, false, 0},
        {"through the top cap only", {-1.5f, 2.6f, 0}, {1, -1, 0}, false, 0.5f},
        {"cylinder behind the origin", {5, 1, 0}, {1, 0, 0}, false, -4},
        {"vertical ray outside the circle", {5, 10, 0}, {0, -1, 0}, false, 0},
    };
    for (const Case& c : cases) {
        float t = -99;
        EXPECT_EQ(c.hit, rayHitsSphereInHeightBand(Ogre::Ray(c.origin, c.direction), Vector3::ZERO, 1,
                                                   2, t))
            << c.name;
        EXPECT_FLOAT_EQ(c.t, t) << c.name;
    }
}

TEST(RayAgainstCircle, ParameterIsThatOfTheFullRay) {
    float t = -99;
    // Unnormalised and climbing: the crossing's x and z are origin + t * direction.
    EXPECT_TRUE(rayHitsCircleXZ({-5, 0, 0}, {2, 7, 0}, {0, 50, 0}, 1, t));
    // At t = 2 x is -5 + 2 * 2 = -1, on the circle. The climb of 7 and the centre's height of 50
    // play no part.
    EXPECT_FLOAT_EQ(2, t);
    // A circle behind the ray is still reported, with a negative parameter.
    EXPECT_TRUE(rayHitsCircleXZ({5, 0, 0}, {1, 0, 0}, Vector3::ZERO, 1, t));
    // The line crosses the circle at t = -6 and t = -4, and the crossing nearer the origin is the
    // one reported.
    EXPECT_FLOAT_EQ(-4, t);
    EXPECT_FALSE(rayHitsCircleXZ({5, 0, 0}, {0, 1, 0}, Vector3::ZERO, 1, t));
    // A vertical direction has no extent in the ground plane, so there is no crossing to solve
    // for, and t is set to 0 instead of being left at -4.
    EXPECT_EQ(0, t);
}

TEST(RayAgainstOrientedBox, TestsInTheBoxSpace) {
    const Ogre::AxisAlignedBox box({-1, -1, -2}, {1, 1, 2});
    // Turned a quarter turn, so its long side lies along the world x axis.
    const Ogre::Matrix4 m = worldToLocal({10, 0, 0}, yaw(90));
    struct Case {
        std::string name;
        Vector3 origin, direction;
        bool hit;
        float t;
    };
    // The turned box covers x 8 to 12 and z -1 to 1. The ray at z = 1.5 passes beside it, but
    // would hit the same box unturned, which reaches z = 2, so that case fails if the orientation
    // is ignored.
    const Case cases[] = {
        {"along the long side", {0, 0, 0}, {1, 0, 0}, true, 8},
        {"across the short side", {10, 0, -5}, {0, 0, 1}, true, 4},
        {"from inside", {10.5f, 0, 0}, {0, 0, 1}, true, 0},
        {"pointing away", {0, 0, 0}, {-1, 0, 0}, false, -99},
        {"passing beside", {0, 0, 1.5f}, {1, 0, 0}, false, -99},
    };
    for (const Case& c : cases) {
        float t = -99;
        EXPECT_EQ(c.hit, rayHitsOrientedBox(Ogre::Ray(c.origin, c.direction), box, m, t)) << c.name;
        // The parameter is compared on hits alone; the -99 in the rows for misses is not checked.
        if (c.hit) {
            EXPECT_NEAR(c.t, t, 1e-5f) << c.name;
        }
    }
}

TEST(SegmentAgainstWallPlane, StrictSidesAndInclusiveEnds) {
    // Wall 4 long along local x, its face line the local plane z = 0.
    const Ogre::AxisAlignedBox wall({-2, 0, -0.1f}, {2, 3, 0.1f});
    const Ogre::Matrix4 identity = Ogre::Matrix4::IDENTITY;
    struct Case {
        std::string name;
        Vector3 p0, p1;
        bool crosses;
        // Measured from p0 to the crossing. The slanted segment reaches z = 0 after three quarters
        // of its length, at x = 0.5, which is 1.5 across and 3 along from its start. The height of
        // the wall sets no limit: the segment at y = 5 crosses although the wall ends at 3.
        float distance;
    };
    const Case cases[] = {
        {"straight through", {-1, 5, -1}, {-1, 5, 3}, true, 1},
        {"slanted", {-1, 0, -3}, {1, 0, 1}, true, std::sqrt(1.5f * 1.5f + 9)},
        {"from the back side", {0, 0, 2}, {0, 0, -2}, true, 2},
        {"one end on the plane", {0, 0, 0}, {0, 0, 1}, false, 0},
        {"lying in the plane", {-1, 0, 0}, {1, 0, 0}, false, 0},
        {"same side", {0, 0, 1}, {0, 0, 2}, false, 0},
        {"crossing at the minimum x", {-2, 0, -1}, {-2, 0, 1}, true, 1},
        {"crossing at the maximum x", {2, 0, -1}, {2, 0, 1}, true, 1},
        {"crossing beyond the end", {2.5f, 0, -1}, {2.5f, 0, 1}, false, 0},
    };
    for (const Case& c : cases) {
        float distance = -99;
        EXPECT_EQ(c.crosses, segmentCrossesBoxPlane(c.p0, c.p1, wall, identity, distance)) << c.name;
        // A miss must leave distance at its sentinel, so the 0 in those rows is not used.
        EXPECT_FLOAT_EQ(c.crosses ? c.distance : -99, distance) << c.name;
    }
    // A wall turned a quarter turn at (5, 0, 5) has its face line along world x = 5.
    float distance = -99;
    EXPECT_TRUE(segmentCrossesBoxPlane({3, 0, 6}, {7, 0, 6}, wall, worldToLocal({5, 0, 5}, yaw(90)),
                                       distance));
    // Turned, the wall covers z 3 to 7 at x = 5. The segment at z = 6 meets it 2 units after x =
    // 3.
    EXPECT_NEAR(2, distance, 1e-5f);
}

TEST(SegmentsInGroundPlane, EndsCountParallelNeverMeets) {
    struct Case {
        std::string name;
        Vector3 a0, a1, b0, b1;
        bool meet;
        // Fraction along the first segment, with heights ignored: from x = 0 to 4 the crossing at
        // x = 1 gives 0.25. It is left unwritten when the segments do not meet, which includes
        // overlapping ones on a common line.
        float t;
    };
    const Case cases[] = {
        {"crossing", {0, 0, 0}, {4, 9, 0}, {1, 0, -1}, {1, 0, 1}, true, 0.25f},
        {"meeting at the first end", {0, 0, 0}, {2, 0, 0}, {0, 0, 0}, {0, 0, 2}, true, 0},
        {"meeting at the last end", {0, 0, 0}, {2, 0, 0}, {2, 0, -1}, {2, 0, 1}, true, 1},
        {"short of the other segment", {0, 0, 0}, {2, 0, 0}, {1, 0, 0.5f}, {1, 0, 2}, false, -99},
        {"parallel", {0, 0, 0}, {2, 0, 0}, {0, 0, 1}, {2, 0, 1}, false, -99},
        {"collinear overlapping", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, false, -99},
    };
    for (const Case& c : cases) {
        float t = -99;
        EXPECT_EQ(c.meet, intersectSegmentsXZ(c.a0, c.a1, c.b0, c.b1, t)) << c.name;
        EXPECT_FLOAT_EQ(c.t, t) << c.name;
    }
}

TEST(PointInGroundTriangle, EdgesInsideDegenerateContainsNothing) {
    const Vector3 a(1, 5, 1), u(2, 1, 0), v(0, 3, 2);
    // Dot products over x and z only. The y parts of a, u and v are there to show that they have
    // no effect; a full dot product would make uu 5.
    const float uu = 4, vv = 4, uv = 0;
    struct Case {
        std::string name;
        Vector3 p;
        bool inside;
        // t is the share of u and s the share of v: (2, 0, 1) is a + 0.5 * u, so s = 0 and t =
        // 0.5. A point is inside when neither is negative and their sum is at most 1, and both are
        // written for outside points too.
        float s, t;
    };
    const Case cases[] = {
        {"inside", {1.5f, 0, 1.5f}, true, 0.25f, 0.25f},
        {"on the u edge", {2, 0, 1}, true, 0, 0.5f},
        {"on the far edge", {2, 0, 2}, true, 0.5f, 0.5f},
        {"at a corner", {3, 0, 1}, true, 0, 1},
        {"outside beyond the far edge", {2.2f, 0, 2.2f}, false, 0.6f, 0.6f},
        {"outside behind a", {0, 0, 1}, false, 0, -0.5f},
    };
    for (const Case& c : cases) {
        float s = -99, t = -99;
        EXPECT_EQ(c.inside, pointInTriangleXZ(c.p, a, u, v, vv, uv, uu, s, t)) << c.name;
        EXPECT_NEAR(c.s, s, 1e-6f) << c.name;
        EXPECT_NEAR(c.t, t, 1e-6f) << c.name;
    }
    // Edges along one line: not even the corner a is inside.
    const Vector3 u2(1, 0, 1), v2(2, 0, 2);
    float s = -99, t = -99;
    // Here uu * vv - uv * uv is 2 * 8 - 4 * 4 = 0, so there are no shares to solve for.
    EXPECT_FALSE(pointInTriangleXZ(a, a, u2, v2, 8, 4, 2, s, t));
    // Nearly collinear after rounding: the dot products a caller computes.
    const Vector3 u3(0.1f, 0, 0.1f), v3(0.3f, 0, 0.3f);
    // The point lies on the common line between the ends, and rounding may leave the determinant
    // tiny instead of 0, so a test for exact zero would not be enough to reject it.
    EXPECT_FALSE(pointInTriangleXZ({1.2f, 0, 1.2f}, a, u3, v3, v3.dotProduct(v3), u3.dotProduct(v3),
                                   u3.dotProduct(u3), s, t));
}

TEST(RoundBodies, TouchingAndCoincidentCentres) {
    const Vector3 untouched(7, 7, 7);
    struct Case {
        std::string name;
        // One signature serves the circle and sphere tests, so both run through the same loop with
        // radii 1 and 2.
        bool (*test)(float, const Vector3&, float, const Vector3&, Vector3&, float&);
        Vector3 a, b;
        bool overlap;
        Vector3 normal;
        // The radius sum 3 less the distance of the centres: 3 - 2.4 = 0.6. On one centre there is
        // no direction to take, so the normal falls back to +z and the depth is the whole 3.
        float depth;
    };
    const Case cases[] = {
        {"circles touching", circlesOverlapXZ, {3, 0, 0}, {0, 9, 0}, false, untouched, -99},
        {"circles overlapping", circlesOverlapXZ, {0, 0, 2.4f}, {0, 9, 0}, true, {0, 0, 1}, 0.6f},
        {"circles on one centre", circlesOverlapXZ, {1, 0, 1}, {1, 9, 1}, true, {0, 0, 1}, 3},
        {"spheres touching", spheresOverlap, {0, 3, 0}, {0, 0, 0}, false, untouched, -99},
        {"spheres overlapping", spheresOverlap, {0, -1.6f, 1.2f}, {0, 0, 0}, true, {0, -0.8f, 0.6f}, 1},
        {"spheres on one centre", spheresOverlap, {1, 2, 3}, {1, 2, 3}, true, {0, 0, 1}, 3},
    };
    for (const Case& c : cases) {
        Vector3 normal = untouched;
        float depth = -99;
        EXPECT_EQ(c.overlap, c.test(1, c.a, 2, c.b, normal, depth)) << c.name;
        EXPECT_TRUE(normal.positionEquals(c.normal, 1e-6f)) << c.name << ": " << normal;
        EXPECT_NEAR(c.depth, depth, 1e-6f) << c.name;
    }
}

TEST(SphereAgainstUprightCapsule, TouchingCountsAndEndsAreRound) {
    // Capsule of radius 1 from (0, 0, 0) up to (0, 2, 0); sphere of radius 1.
    const Vector3 untouched(7, 7, 7);
    struct Case {
        std::string name;
        Vector3 a;
        bool contact;
        Vector3 normal;
        // Measured from the nearest point of the axis, whose height is held between 0 and 2. For
        // (0.9, 3.2, 0) that point is (0, 2, 0), the offset (0.9, 1.2) has length 1.5, and 2 - 1.5
        // leaves 0.5 with normal (0.6, 0.8, 0).
        float depth;
    };
    const Case cases[] = {
        {"touching beside", {2, 1, 0}, true, {1, 0, 0}, 0},
        {"beside", {0, 1, -1.5f}, true, {0, 0, -1}, 0.5f},
        {"on the axis", {0, 1, 0}, true, {0, 0, 1}, 2},
        {"above the top", {0, 3.5f, 0}, true, {0, 1, 0}, 0.5f},
        {"above and clear", {0, 4.5f, 0}, false, untouched, -99},
        {"above the top, off to the side", {0.9f, 3.2f, 0}, true, {0.6f, 0.8f, 0}, 0.5f},
        {"below the base", {0, -1.5f, 0}, true, {0, -1, 0}, 0.5f},
        {"below and clear", {0, -2.5f, 0}, false, untouched, -99},
        {"beside and out of reach", {2.5f, 1, 0}, false, untouched, -99},
    };
    for (const Case& c : cases) {
        Vector3 normal = untouched;
        float depth = -99;
        EXPECT_EQ(c.contact, sphereHitsUprightCapsule(1, c.a, 1, Vector3::ZERO, 2, normal, depth))
            << c.name;
        EXPECT_TRUE(normal.positionEquals(c.normal, 1e-6f)) << c.name << ": " << normal;
        EXPECT_NEAR(c.depth, depth, 1e-6f) << c.name;
    }
}

TEST(UprightCylinders, LeastPushWinsUpThenSidewaysOnTies) {
    // B stands on the origin with height 2; both radii are given per case.
    const Vector3 untouched(7, 7, 7);
    struct Case {
        std::string name;
        float radius;
        Vector3 a;
        bool contact;
        Vector3 normal;
        // The shortest of three pushes: up is 2 - a.y, down is a.y + 2, and sideways is twice the
        // radius less the ground distance. At (1.5, 1.5, 0) up and sideways are both 0.5 and up
        // wins; at (1.5, -1.5, 0) sideways and down are both 0.5 and sideways wins.
        float depth;
    };
    const Case cases[] = {
        {"standing on top, slightly sunk", 1, {0, 1.75f, 0}, true, {0, 1, 0}, 0.25f},
        {"hanging below, slightly raised", 1, {0, -1.75f, 0}, true, {0, -1, 0}, 0.25f},
        {"beside", 1, {1.5f, 0, 0}, true, {1, 0, 0}, 0.5f},
        {"up equal to sideways", 1, {1.5f, 1.5f, 0}, true, {0, 1, 0}, 0.5f},
        {"sideways equal to down", 1, {1.5f, -1.5f, 0}, true, {1, 0, 0}, 0.5f},
        {"up equal to down, sideways longer", 2, {0, 0, 0}, true, {0, 1, 0}, 2},
        {"one centre, sideways shortest", 0.5f, {0, 0, 0}, true, {0, 0, 1}, 1},
        {"touching sideways", 1, {0, 1, 2}, true, {0, 0, 1}, 0},
        {"touching on top", 1, {0, 2, 0}, true, {0, 1, 0}, 0},
        {"clear above", 1, {0, 2.5f, 0}, false, untouched, -99},
        {"clear beside", 1, {2.5f, 1, 0}, false, untouched, -99},
    };
    for (const Case& c : cases) {
        Vector3 normal = untouched;
        float depth = -99;
        EXPECT_EQ(c.contact,
                  uprightCylindersOverlap(c.radius, c.a, 2, c.radius, Vector3::ZERO, 2, normal, depth))
            << c.name;
        EXPECT_TRUE(normal.positionEquals(c.normal, 1e-6f)) << c.name << ": " << normal;
        EXPECT_NEAR(c.depth, depth, 1e-6f) << c.name;
    }
}
