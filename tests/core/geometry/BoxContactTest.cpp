/*
 * Pins down the corner numbering of appendBoxCorners and the results of orientedBoxesContact. Each
 * contact case is posed by place, which turns a position and a yaw into the matrices the contact
 * test takes, and the results are then compared with values worked out by hand. Box B stays at the
 * origin and the normals point from B towards A, so an expected normal of +x means that A is
 * pushed out along +x.
 */
#include "core/geometry/BoxContact.h"

#include <OgreMath.h>

#include <gtest/gtest.h>

#include <string>

using Ogre::Vector3;

namespace {

struct Placed {
    Ogre::Matrix4 toWorld;
    Ogre::Matrix4 fromWorld;
    Ogre::Quaternion orientation;
};

Placed place(const Vector3& position, float yawDegrees = 0) {
    Placed p;
    p.orientation = Ogre::Quaternion(Ogre::Degree(yawDegrees), Vector3::UNIT_Y);
    p.toWorld.makeTransform(position, Vector3::UNIT_SCALE, p.orientation);
    p.fromWorld.makeInverseTransform(position, Vector3::UNIT_SCALE, p.orientation);
    return p;
}

const Ogre::AxisAlignedBox UNIT_BOX(Vector3(-1, -1, -1), Vector3(1, 1, 1));

}  // namespace

TEST(BoxCorners, BitsSelectTheMaximum) {
    Vector3 corners[8];
    appendBoxCorners({1, 2, 3}, {4, 5, 6}, corners);
    EXPECT_EQ(Vector3(1, 2, 3), corners[0]);
    EXPECT_EQ(Vector3(4, 2, 3), corners[1]);
    // Index 3 has bits 0 and 1 set, so x and y come from the maximum and z from the minimum.
    EXPECT_EQ(Vector3(4, 5, 3), corners[3]);
    EXPECT_EQ(Vector3(1, 2, 6), corners[4]);
    EXPECT_EQ(Vector3(4, 5, 6), corners[7]);
}

TEST(OrientedBoxes, ContactsAndTieOrder) {
    const Vector3 untouched(7, 7, 7);
    struct Case {
        std::string name;
        Ogre::AxisAlignedBox boxA;
        Vector3 positionA;
        float yawA;
        float yawB;
        // When false, heights do not count: the box at y = 3 is still in contact by its footprint,
        // with an overlap along x of 2 - 0.5 = 1.5.
        bool withVertical;
        bool contact;
        Vector3 normal;
        float depth;
        Vector3 point;
    };
    // B is the unit box at the origin, turned by yawB.
    const Case cases[] = {
        {"touching on a face", UNIT_BOX, {2, 0.5f, 0}, 0, 0, true, false, Vector3::ZERO, 0, untouched},
        {"equal x and z penetrations choose x", UNIT_BOX, {1.5f, 0, 1.5f}, 0, 0, true, true,
         {1, 0, 0}, 0.5f, {0.5f, 0, 1.5f}},
        {"sunk into the top", Ogre::AxisAlignedBox({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}), {0, 0.75f, 0},
         30, 30, true, true, {0, 1, 0}, 0.25f, {0, 0.75f, 0}},
        {"above, heights tested", UNIT_BOX, {0.5f, 3, 0}, 0, 0, true, false, untouched, -99, untouched},
        {"above, footprints only", UNIT_BOX, {0.5f, 3, 0}, 0, 0, false, true, {1, 0, 0}, 1.5f,
         {-0.5f, 3, 0}},
        {"a corner of B in a face of A", UNIT_BOX, {2.3f, 0, 0}, 0, 45, true, true, {1, 0, 0},
         1.41421356f - 1.3f, {1.3f, 0, 0}},
        {"apart", UNIT_BOX, {2.5f, 0, 0}, 0, 0, true, false, untouched, -99, untouched},
    };
    for (const Case& c : cases) {
        const Placed a = place(c.positionA, c.yawA);
        const Placed b = place(Vector3::ZERO, c.yawB);
        // The sentinels show what a miss writes: boxes clearly apart leave the outputs alone,
        // while an exact touch returns false yet sets normal to zero and depth to 0.
        Vector3 normal = untouched, point = untouched, point2 = untouched;
        float depth = -99;
        EXPECT_EQ(c.contact, orientedBoxesContact(c.boxA, a.toWorld, UNIT_BOX, b.toWorld, b.orientation,
                                                  b.fromWorld, normal, depth, point, point2,
                                                  c.withVertical))
            << c.name;
        EXPECT_TRUE(normal.positionEquals(c.normal, 1e-5f)) << c.name << ": " << normal;
        EXPECT_NEAR(c.depth, depth, 1e-5f) << c.name;
        EXPECT_TRUE(point.positionEquals(c.point, 1e-5f)) << c.name << ": " << point;
        EXPECT_EQ(point, point2) << c.name;
    }
}
