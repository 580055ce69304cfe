#include "definitions/EffectTable.h"
#include "definitions/SoundTable.h"

#include "core/RandomGenerator.h"

#include <gtest/gtest.h>

TEST(SoundTableTest, MissingKeyGivesTheDefaultWithoutADraw) {
    SoundTable table;
    seedRandom(5);
    const SoundEntry& entry = table.pick(3);
    EXPECT_EQ(entry.soundId, -1);
    EXPECT_EQ(entry.key, -1);
    EXPECT_FLOAT_EQ(entry.volume, 1.0f);
    EXPECT_FLOAT_EQ(entry.pitchVariety, -1.0f);
    const int32_t next = randomInt();
    seedRandom(5);
    EXPECT_EQ(randomInt(), next);
}

TEST(SoundTableTest, PresentKeyDrawsOnce) {
    SoundTable table;
    SoundEntry entry;
    entry.key = 0;
    entry.soundId = 12;
    table.add(entry);
    seedRandom(5);
    EXPECT_EQ(table.pickSound(0), 12);
    const int32_t next = randomInt();
    seedRandom(5);
    randomInt();
    EXPECT_EQ(randomInt(), next);
}

TEST(EffectTableTest, ContextEntriesReplaceTheFallback) {
    EffectTable table;
    EffectTableEntry seven;
    seven.key = 5;
    seven.contextIndex = 7;
    EffectTableEntry fallback;
    fallback.key = 5;
    table.add(seven);
    table.add(fallback);
    EXPECT_TRUE(table.contains(5));
    EXPECT_FALSE(table.contains(0));
    EXPECT_TRUE(table.playIndex(nullptr, 5, 7, Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_Y, Ogre::ColourValue::White));
    EXPECT_FALSE(table.playIndex(nullptr, 5, 3, Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_Y, Ogre::ColourValue::White));
    EXPECT_FALSE(table.playIndex(nullptr, 1, -1, Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_Y, Ogre::ColourValue::White));
    EXPECT_EQ(table.find(5).size(), 2u);
    EXPECT_TRUE(table.find(9).empty());
}
