/*
 * Checks rotationBetween by turning one direction onto another, first where the turn is well
 * defined, then for opposite directions, where the axis has to be chosen.
 */
#include "items/RotationBetween.h"

#include <gtest/gtest.h>

using Ogre::Quaternion;
using Ogre::Vector3;

TEST(RotationBetween, TurnsFromOntoTo) {
    // Lengths 2 and 5 must not matter.
    EXPECT_EQ(Quaternion::IDENTITY, rotationBetween(Vector3(2, 0, 0), Vector3(5, 0, 0), Vector3::UNIT_Y));
    struct Case {
        Vector3 from;
        Vector3 to;
    };
    const Case cases[] = {
        {Vector3(1, 0, 0), Vector3(0, 0, 1)},
        {Vector3(-1, 0, 0), Vector3(3, 4, 0)},
        {Vector3(0, 2, 0), Vector3(1, -1, 1)},
    };
    for (const Case& c : cases) {
        Quaternion q = rotationBetween(c.from, c.to, Vector3::UNIT_Y);
        EXPECT_NEAR(1.0f, q.Norm(), 1e-5f);
        // A rotation keeps lengths, so unit vectors are compared: (3, 4, 0) becomes (0.6, 0.8, 0).
        Vector3 turned = q * c.from.normalisedCopy();
        EXPECT_TRUE(turned.positionEquals(c.to.normalisedCopy(), 1e-5f)) << c.from << " " << c.to;
    }
}

TEST(RotationBetween, OppositeDirectionsTurnHalfAboutTheFallback) {
    Quaternion aboutY = rotationBetween(Vector3(-1, 0, 0), Vector3(1, 0, 0), Vector3::UNIT_Y);
    // w is the cosine of half the angle: cos 90 degrees is 0, which leaves the axis itself in x,
    // y, z.
    EXPECT_NEAR(0.0f, aboutY.w, 1e-6f);
    EXPECT_TRUE(Vector3(aboutY.x, aboutY.y, aboutY.z).positionEquals(Vector3::UNIT_Y, 1e-6f));

    // Without a fallback: unit x cross from, or unit y cross from along x.
    Quaternion fromZ = rotationBetween(Vector3(0, 0, 1), Vector3(0, 0, -1), Vector3::ZERO);
    EXPECT_TRUE(Vector3(fromZ.x, fromZ.y, fromZ.z).positionEquals(Vector3(0, -1, 0), 1e-6f));
    // Here x cross from vanishes, so the second axis is used.
    Quaternion fromX = rotationBetween(Vector3(1, 0, 0), Vector3(-1, 0, 0), Vector3::ZERO);
    EXPECT_TRUE(Vector3(fromX.x, fromX.y, fromX.z).positionEquals(Vector3(0, 0, -1), 1e-6f));
}
