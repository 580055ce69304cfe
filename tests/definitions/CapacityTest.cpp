/*
 * Checks how a set of capacity levels answers a lookup: the level with the greatest source value
 * not above the argument gives the value, and DEFAULT_CAPACITY, worth 1, answers when no level
 * qualifies. Each test fills its own CapacityLevels, so nothing carries over between them.
 */
#include "definitions/Capacity.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

Capacity capacity(float sourceValue, int32_t value) {
    Capacity level;
    level.source_value = sourceValue;
    level.value = value;
    return level;
}

TEST(CapacityTest, EmptyLevelsAllowOne) {
    CapacityLevels levels;
    EXPECT_EQ(&levels.lookup(-5.0f), &DEFAULT_CAPACITY);
    EXPECT_EQ(levels.lookup(100.0f).value, 1);
    EXPECT_FLOAT_EQ(levels.firstAvailableSourceValue(), -1.0f);
    EXPECT_EQ(DEFAULT_CAPACITY.value, 1);
    EXPECT_FLOAT_EQ(DEFAULT_CAPACITY.source_value, 0.0f);
}

TEST(CapacityTest, LookupTakesTheGreatestThresholdNotAbove) {
    CapacityLevels levels;
    // Set out of order: the order of the elements does not matter.
    levels.set(capacity(0.5f, 2));
    levels.set(capacity(0.0f, 0));
    struct Case {
        float authority;
        int32_t value;
    };
    const Case cases[] = {{-0.1f, 1}, {0.0f, 0}, {0.49f, 0}, {0.5f, 2}, {100.0f, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(levels.lookup(c.authority).value, c.value) << c.authority;
    EXPECT_EQ(&levels.lookup(-0.1f), &DEFAULT_CAPACITY);
    EXPECT_FLOAT_EQ(levels.firstAvailableSourceValue(), 0.5f);
}

TEST(CapacityTest, ALaterLevelWithTheSameSourceValueWins) {
    CapacityLevels levels;
    levels.set(capacity(0.3f, 3));
    levels.set(capacity(0.3f, 4));
    // NaN compares false with every number, so this level must neither replace the one at 0.3 nor
    // answer a lookup.
    levels.set(capacity(std::numeric_limits<float>::quiet_NaN(), 7));
    EXPECT_EQ(levels.lookup(0.3f).value, 4);
    EXPECT_EQ(levels.lookup(0.0f).value, 1);
    EXPECT_FLOAT_EQ(levels.firstAvailableSourceValue(), 0.3f);

    CapacityLevels none;
    // Only a level with a positive value counts as available, so 0 and -2 leave the result at -1.
    none.set(capacity(0.0f, 0));
    none.set(capacity(1.0f, -2));
    EXPECT_FLOAT_EQ(none.firstAvailableSourceValue(), -1.0f);
}

}  // namespace
