/*
 * Checks a registry of surface properties and tag names that is reached through free functions and
 * shared by the whole process. The fixture therefore clears it before and after each test. A
 * record can come into being by merely asking for it, and tag names get their ids in the order in
 * which they are first set or asked for.
 */
#include "world/SurfaceRegistry.h"

#include "core/RandomGenerator.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using TestSupport::LogCapture;

namespace {

struct SurfaceRegistryTest : ::testing::Test {
    SurfaceRegistryTest() { clearSurfaceRegistry(); }
    ~SurfaceRegistryTest() override { clearSurfaceRegistry(); }
    LogCapture capture;
};

TEST_F(SurfaceRegistryTest, UnknownIndexAnswersDefaultsAndKeepsARecord) {
    EXPECT_EQ(getHighestSurfaceIndex(), -1);
    EXPECT_FLOAT_EQ(getSurfaceFriction(7), 0.2f);
    EXPECT_EQ(getHighestSurfaceIndex(), 7);
    // Asking about index 7 made one record and did not fill 0 to 6, so the count is 1 while the
    // highest index is 7.
    EXPECT_EQ(getSurfaceCount(), 1);
    EXPECT_EQ(getSurfaceTagId(7), -1);
    EXPECT_EQ(getSurfaceTagName(7), "");
    EXPECT_FLOAT_EQ(getSurfaceDrag(7), 0.0f);
    EXPECT_FLOAT_EQ(getSurfaceStepSoundVolume(7), 0.3f);
    EXPECT_EQ(getSurfaceColor(7), Ogre::ColourValue(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(getSurfaceStepDustColor(7), Ogre::ColourValue(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(getSurfaceStepDustSize(7), -1.0f);
    EXPECT_EQ(pickSurfaceStepSound(7), -1);
}

TEST_F(SurfaceRegistryTest, StepDustNeedsAPositiveSize) {
    struct Case {
        float size;
        bool dust;
    };
    const Case cases[] = {{-1.0f, false}, {0.0f, false}, {0.01f, true}, {0.8f, true}};
    for (const Case& c : cases) {
        setSurfaceStepDust(2, Ogre::ColourValue(0.47f, 0.38f, 0.29f, 1.0f), c.size);
        EXPECT_EQ(hasSurfaceStepDust(2), c.dust) << c.size;
    }
    EXPECT_EQ(getSurfaceStepDustColor(2), Ogre::ColourValue(0.47f, 0.38f, 0.29f, 1.0f));
}

TEST_F(SurfaceRegistryTest, StepSoundIsDrawnFromTheList) {
    for (int32_t sound = 18; sound <= 22; ++sound) {
        addSurfaceStepSound(0, sound);
    }
    // Both generators start from the same seed, and a pick must use exactly one draw. A draw of 12
    // gives 12 % 5 = 2, so sound 20.
    seedRandom(5);
    RandomGenerator expected;
    expected.seed(5);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(pickSurfaceStepSound(0), 18 + expected.randomInt() % 5);
    }
}

TEST_F(SurfaceRegistryTest, TagsShareIdsByName) {
    setSurfaceTag(0, "mud");
    setSurfaceTag(1, "rock");
    setSurfaceTag(2, "mud");
    EXPECT_EQ(getSurfaceTagId(0), 0);
    EXPECT_EQ(getSurfaceTagId(1), 1);
    EXPECT_EQ(getSurfaceTagId(2), 0);
    EXPECT_EQ(getSurfaceTagName(2), "mud");
    int logged = 0;
    for (const std::string& line : capture.lines()) {
        logged += line.rfind("setting tag ", 0) == 0 ? 1 : 0;
    }
    // The second mud reuses id 0 and is not logged, so three calls give two lines.
    EXPECT_EQ(logged, 2);
    EXPECT_TRUE(capture.contains("setting tag rock, index=1"));

    // An empty name clears the name only.
    setSurfaceTag(1, "");
    EXPECT_EQ(getSurfaceTagName(1), "");
    EXPECT_EQ(getSurfaceTagId(1), 1);
}

TEST_F(SurfaceRegistryTest, UnknownTagNameGetsAFreshId) {
    EXPECT_EQ(getTagId(""), -1);
    setSurfaceTag(0, "mud");
    EXPECT_EQ(getTagId("mud"), 0);
    // Never the id of a real tag.
    EXPECT_EQ(getTagId("snow"), 1);
    EXPECT_EQ(getTagId("snow"), 1);
    // The id handed out to the mere question is kept, so surface 3 takes 1 and ice gets 2.
    setSurfaceTag(3, "snow");
    EXPECT_EQ(getSurfaceTagId(3), 1);
    setSurfaceTag(4, "ice");
    EXPECT_EQ(getSurfaceTagId(4), 2);
    EXPECT_FALSE(capture.containsText("setting tag snow"));
}

TEST_F(SurfaceRegistryTest, ClearingKeepsTheSharedIndices) {
    setStaticObjectSurfaceIndex(6);
    setPlatformSurfaceIndex(5);
    setSurfaceFriction(6, 0.18f);
    setSurfaceTag(6, "concrete");
    clearSurfaceRegistry();
    EXPECT_EQ(getSurfaceCount(), 0);
    EXPECT_EQ(getStaticObjectSurfaceIndex(), 6);
    EXPECT_EQ(getPlatformSurfaceIndex(), 5);
    // The tag table is emptied too: concrete had 0, and the next new name gets 0 again.
    EXPECT_EQ(getTagId("other"), 0);
    // Clearing does not touch these two, so they are set back by hand for the tests that follow.
    setStaticObjectSurfaceIndex(0);
    setPlatformSurfaceIndex(0);
}

}  // namespace
