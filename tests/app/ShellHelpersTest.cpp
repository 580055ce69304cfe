#include "app/RenderFlags.h"
#include "app/ShellHelpers.h"
#include "app/SplatParameters.h"

#include <gtest/gtest.h>

TEST(ShellHelpers, SleepSecondsDropsTheFractionOfAMillisecond) {
    struct Case {
        float seconds;
        int64_t microseconds;
    };
    const Case cases[] = {
        {0.0004f, 0}, {0.1f, 100000}, {0.0019f, 1000}, {1.0f, 1000000}, {0.0f, 0}, {-1.0f, 0},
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
    EXPECT_EQ(3u, sizeof(RenderFlags));
    EXPECT_TRUE(isNotEmpty("a"));
    EXPECT_FALSE(isNotEmpty(""));
}
