/*
 * Checks the helpers that keep a display offset small, record past positions and ease an
 * orientation back to identity. Each is a free function working on the value passed to it, so the
 * cases need no fixture.
 */
#include "world/DisplayOffset.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DisplayOffsetTest, LargeOffsetsAreDroppedSmallOnesEased) {
    struct Case {
        Ogre::Vector3 in;
        Ogre::Vector3 copied;
        Ogre::Vector3 scaled;
    };
    // The limit lies between the first two vectors: (1, 1, 2) is kept and eased to 0.9 of itself,
    // while (2, -1.5, 1) is dropped whole.
    const Case cases[] = {
        {Ogre::Vector3(1.0f, 1.0f, 2.0f), Ogre::Vector3(1.0f, 1.0f, 2.0f), Ogre::Vector3(0.9f, 0.9f, 1.8f)},
        {Ogre::Vector3(2.0f, -1.5f, 1.0f), Ogre::Vector3::ZERO, Ogre::Vector3::ZERO},
        {Ogre::Vector3::ZERO, Ogre::Vector3::ZERO, Ogre::Vector3::ZERO},
    };
    ASSERT_FLOAT_EQ(getVectorDampingFactor(), 0.9f);
    for (const Case& c : cases) {
        // Starts off non-zero so that a dropped offset has to be written as zero, not just left
        // alone.
        Ogre::Vector3 out(7.0f, 7.0f, 7.0f);
        copyVectorOrZeroIfLarge(out, c.in);
        EXPECT_EQ(out, c.copied);
        Ogre::Vector3 scaled = c.in;
        scaleOrZeroLargeVector(scaled);
        EXPECT_TRUE(scaled.positionEquals(c.scaled, 1e-6f)) << scaled;
    }
}

TEST(DisplayOffsetTest, HistoryAndOrientation) {
    std::vector<Ogre::Vector3> history;
    for (int i = 0; i < 300; ++i)
        pushFrontPositionHistory(history, Ogre::Vector3(float(i), 0.0f, 0.0f));
    // The newest entry is in front and the oldest fall off the back: of 0 to 299 the last 239
    // stay, so the back holds 299 - 238 = 61.
    ASSERT_EQ(history.size(), 239u);
    EXPECT_EQ(history.front().x, 299.0f);
    EXPECT_EQ(history.back().x, 61.0f);

    // A negative w means more than half a turn, and this snaps to identity at once.
    Ogre::Quaternion away(-0.5f, 0.5f, 0.5f, 0.5f);
    relaxOrientationTowardIdentity(away);
    EXPECT_EQ(away, Ogre::Quaternion::IDENTITY);
    Ogre::Quaternion turned(Ogre::Degree(90.0f), Ogre::Vector3::UNIT_Y);
    relaxOrientationTowardIdentity(turned);
    Ogre::Radian angle;
    Ogre::Vector3 axis;
    turned.ToAngleAxis(angle, axis);
    // One step leaves 0.7 of the angle: 90 becomes 63 degrees.
    EXPECT_NEAR(angle.valueDegrees(), 63.0f, 0.01f);
}

}  // namespace
