/*
 * Pins down three kinds of small helpers: turning float seconds into a sleep time, the starting
 * values of plain records, and random variation of a colour. The sleep test runs a table of inputs
 * and expected microseconds. The colour test depends on two generators that outlive the call: it
 * copies them first and afterwards compares the next draw of each copy with that of the live one.
 */
#include "app/RenderFlags.h"
#include "app/ShellHelpers.h"
#include "app/SplatParameters.h"
#include "core/RandomGenerator.h"

#include <cmath>

#include <gtest/gtest.h>

TEST(ShellHelpers, SleepSecondsDropsTheFractionOfAMillisecond) {
    struct Case {
        float seconds;
        int64_t microseconds;
    };
    // The result is a whole number of milliseconds, given in microseconds: 0.0019 s is 1.9 ms, cut
    // to 1 ms, so 1000. Negative times and NaN give 0.
    const Case cases[] = {
        {0.0004f, 0}, {0.1f, 100000}, {0.0019f, 1000}, {1.0f, 1000000}, {0.0f, 0}, {-1.0f, 0},
        {NAN, 0},
        // Scripts may ask for any time: beyond what can be counted, the longest sleep.
        {1e30f, INT64_MAX / 1000 * 1000}, {INFINITY, INT64_MAX / 1000 * 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.microseconds, sleepMicroseconds(c.seconds)) << c.seconds;
}

TEST(ShellHelpers, RecordsStartWithTheLoadersDefaults) {
    SplatParameters splat;
    EXPECT_EQ(1.0f, splat.size);
    EXPECT_EQ(0, splat.atlas_index);
    EXPECT_EQ(0, splat.layer);
    EXPECT_TRUE(splat.additive);
    RenderFlags flags;
    flags.set(true, false, true);
    EXPECT_TRUE(flags.lighting);
    EXPECT_FALSE(flags.post_processing);
    EXPECT_TRUE(flags.shadow);
    // One byte for each of the three flags, without padding; another field would break this.
    EXPECT_EQ(3u, sizeof(RenderFlags));
    EXPECT_TRUE(isNotEmpty("a"));
    EXPECT_FALSE(isNotEmpty(""));
}

TEST(ShellHelpers, RandomizeColourKeepsHsbWithoutVarianceAndDrawsThreeAuxValues) {
    seedAuxRandom(11);
    // Copied by value after the seeding and before the first call, so the copy still stands at the
    // state from which that call draws.
    RandomGenerator before = auxRandomGenerator();
    RandomGenerator global = globalRandomGenerator();
    Ogre::ColourValue colour(0.2f, 0.4f, 0.6f, 0.3f);
    Ogre::ColourValue same = randomizeColour(colour, Ogre::Vector3::ZERO);
    EXPECT_NEAR(0.2f, same.r, 1e-5f);
    EXPECT_NEAR(0.4f, same.g, 1e-5f);
    EXPECT_NEAR(0.6f, same.b, 1e-5f);
    // The alpha of 0.3 passed in is not kept: the result is opaque.
    EXPECT_EQ(1.0f, same.a);

    // Exactly three draws of the auxiliary generator, none of the global one.
    for (int32_t i = 0; i < 3; ++i)
        before.nextU32();
    // The copy's fourth value matches only if the call drew three times; one draw more or less
    // shifts the sequence.
    EXPECT_EQ(before.nextU32(), auxRandomGenerator().nextU32());
    EXPECT_EQ(global.nextU32(), globalRandomGenerator().nextU32());

    // Hue moves by up to half its variance; the others stay.
    float hue = 0.0f;
    float saturation = 0.0f;
    float brightness = 0.0f;
    colour.getHSB(hue, saturation, brightness);
    Ogre::ColourValue moved = randomizeColour(colour, Ogre::Vector3(0.2f, 0.0f, 0.0f));
    float movedHue = 0.0f;
    float movedSaturation = 0.0f;
    float movedBrightness = 0.0f;
    moved.getHSB(movedHue, movedSaturation, movedBrightness);
    // The starting hue is about 0.583, so a move of at most 0.1 cannot wrap past 0 or 1 and a
    // plain difference is enough.
    EXPECT_LE(std::fabs(movedHue - hue), 0.1f + 1e-5f);
    EXPECT_NEAR(saturation, movedSaturation, 1e-5f);
    EXPECT_NEAR(brightness, movedBrightness, 1e-5f);
}
