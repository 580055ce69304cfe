/*
 * Tests the cover a static object gives against a threat at the origin. A box is placed in the
 * world, findCoverSpot fills a CoverSpot from it, and the spot then tells where to stand and how
 * well a given point is protected. The strict flag decides whether half transparency still passes
 * as full cover, so the same object can give a spot without the flag and none with it.
 */
#include "factions/CoverSpot.h"
#include "world/StaticObject.h"

#include <OgreMatrix4.h>

#include <gtest/gtest.h>

namespace {

// A box 0.5 deep (x) and 6 wide (z), of the given height, standing on the
// ground 10 east (+x) of the origin, the threat point.
void placeBox(StaticObject& box, float height) {
    box.setShapeType(StaticObject::SHAPE_BOX);
    box.setLocalBox(Ogre::AxisAlignedBox(-0.25f, -0.5f * height, -3.0f, 0.25f, 0.5f * height, 3.0f));
    // The local box is centred on its own origin, so raising it by half its height puts its base
    // at y 0. At height 5 it spans x 9.75 to 10.25, y 0 to 5 and z -3 to 3.
    Ogre::Matrix4 transform;
    transform.makeTrans(Ogre::Vector3(10.0f, 0.5f * height, 0.0f));
    box.setTransform(transform, false);
}

void expectNear(const Ogre::Vector3& actual, const Ogre::Vector3& expected) {
    EXPECT_LT(actual.distance(expected), 1e-4f) << actual << " instead of " << expected;
}

TEST(CoverSpotTest, ProtectionOfAnObject) {
    struct Case {
        float transparency;
        bool seeThrough;
        bool strict;
        float protection;
    };
    // Protection is 1 minus the transparency, except that 0.5 counts as full cover when neither
    // strict nor see-through is set. A transparency of 0.3 gives 0.7 in that same mode.
    const Case cases[] = {
        {0.0f, false, true, 1.0f}, {0.3f, false, false, 0.7f}, {0.5f, false, false, 1.0f},
        {0.5f, false, true, 0.5f}, {0.5f, true, false, 0.5f},
    };
    for (const Case& c : cases) {
        StaticObject object;
        object.setTransparency(c.transparency);
        object.setSeeThrough(c.seeThrough);
        EXPECT_FLOAT_EQ(object.getCoverProtection(c.strict), c.protection) << c.transparency << " " << c.strict;
    }
}

TEST(CoverSpotTest, AnOpaqueBoxGivesItsSilhouetteAndTwoPositionsBehindIt) {
    StaticObject box;
    placeBox(box, 5.0f);
    CoverSpot spot;
    spot.reset();
    // The search keeps this lower value, although the opaque box alone would protect fully.
    spot.protection = 0.7f;
    ASSERT_TRUE(box.findCoverSpot(Ogre::Vector3::ZERO, spot, true));
    expectNear(spot.cornerA, Ogre::Vector3(9.75f, 0.0f, -3.0f));
    expectNear(spot.cornerB, Ogre::Vector3(9.75f, 0.0f, 3.0f));
    expectNear(spot.direction, Ogre::Vector3::UNIT_X);
    EXPECT_FLOAT_EQ(spot.top, 5.0f);
    EXPECT_FLOAT_EQ(spot.protection, 0.7f);
    EXPECT_EQ(spot.object, &box);
    // Both positions lie 2.5 beyond their corner along the direction: 9.75 + 2.5 = 12.25.
    expectNear(spot.getFirstCoverPosition(), Ogre::Vector3(12.25f, 0.0f, -3.0f));
    expectNear(spot.getSecondCoverPosition(), Ogre::Vector3(12.25f, 0.0f, 3.0f));

    // Through the box, beside it, and over its top seen from 1.7 up.
    EXPECT_FLOAT_EQ(spot.protectionAgainst(Ogre::Vector3(20, 0, 2), 1.9f, 1.7f), 0.7f);
    // At the near face, x 9.75, the line to z 7 is already at z 3.4, outside the corner at 3. The
    // line to z 2 crossed at 0.98.
    EXPECT_FLOAT_EQ(spot.protectionAgainst(Ogre::Vector3(20, 0, 7), 1.9f, 1.7f), 0.0f);
    EXPECT_FLOAT_EQ(spot.protectionAgainst(Ogre::Vector3(20, 9, 0), 1.9f, 1.7f), 0.0f);

    spot.reset();
    EXPECT_EQ(spot.object, nullptr);
    EXPECT_FLOAT_EQ(spot.protection, 1.0f);
    EXPECT_EQ(spot.cornerA, Ogre::Vector3::ZERO);
}

TEST(CoverSpotTest, BoxesThatGiveNoSpot) {
    CoverSpot spot;
    StaticObject low;
    placeBox(low, 1.0f);
    EXPECT_FALSE(low.findCoverSpot(Ogre::Vector3::ZERO, spot, false));
    StaticObject cylinder;
    EXPECT_FALSE(cylinder.findCoverSpot(Ogre::Vector3::ZERO, spot, false));

    // Half see-through: full cover until the squad is in combat.
    StaticObject glass;
    placeBox(glass, 5.0f);
    glass.setTransparency(0.5f);
    EXPECT_TRUE(glass.findCoverSpot(Ogre::Vector3::ZERO, spot, false));
    EXPECT_FALSE(glass.findCoverSpot(Ogre::Vector3::ZERO, spot, true));

    // A fence needs a cover height, which its corners then take.
    StaticObject fence;
    placeBox(fence, 5.0f);
    fence.setSeeThrough(true);
    fence.setTransparency(0.5f);
    EXPECT_FALSE(fence.findCoverSpot(Ogre::Vector3::ZERO, spot, false));
    fence.setCoverHeight(1.2f);
    // With a cover height the fence passes the strict search that the glass failed at the same
    // transparency.
    ASSERT_TRUE(fence.findCoverSpot(Ogre::Vector3::ZERO, spot, true));
    EXPECT_FLOAT_EQ(spot.cornerA.y, 1.2f);
    EXPECT_FLOAT_EQ(spot.cornerB.y, 1.2f);
    EXPECT_FLOAT_EQ(spot.top, fence.getPosition().y);
}

}  // namespace
