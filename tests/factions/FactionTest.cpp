/*
 * Checks a Faction on its own, without a game: how ranks are found by experience and what a fresh
 * faction answers.
 */
#include "factions/Faction.h"

#include <gtest/gtest.h>

TEST(Faction, RankLookupByExperience) {
    Faction faction;
    // Added out of order and with 0.1 twice. Lookups must go by threshold, and "second" replaces
    // "old".
    faction.addRank(FactionRank(0.2f, "third", "3.png"));
    faction.addRank(FactionRank(0.0f, "first", "1.png"));
    faction.addRank(FactionRank(0.1f, "old", "old.png"));
    faction.addRank(FactionRank(0.1f, "second", "2.png"));

    struct Case {
        float xp;
        const char* name;
        int32_t count;
    };
    // The count is the number of thresholds reached: 0.15 reaches 0.0 and 0.1, so 2. Below the
    // first threshold it is 0, yet the first rank is still returned.
    const Case cases[] = {{-1.0f, "first", 0}, {0.0f, "first", 1}, {0.15f, "second", 2}, {5.0f, "third", 3}};
    for (const Case& c : cases) {
        int32_t count = -1;
        EXPECT_EQ(faction.findRank(c.xp, &count).name, c.name) << c.xp;
        EXPECT_EQ(count, c.count) << c.xp;
        EXPECT_EQ(faction.getRankIndex(c.xp), c.count) << c.xp;
    }
    EXPECT_EQ(faction.getRankIcon(0.15f), "2.png");
    EXPECT_EQ(faction.getRankThreshold(0.15f), 0.1f);
    // Takes such a count, so 2 means the second rank. 0 gives the first and 7 the last.
    EXPECT_EQ(faction.getRankXp(0), 0.0f);
    EXPECT_EQ(faction.getRankXp(1), 0.0f);
    EXPECT_EQ(faction.getRankXp(2), 0.1f);
    EXPECT_EQ(faction.getRankXp(7), 0.2f);
}

TEST(Faction, StartsUntitledAndOpaque) {
    Faction faction;
    EXPECT_EQ(faction.getName(), "untitled");
    EXPECT_EQ(faction.getSecondName(), "untitled");
    EXPECT_EQ(faction.getStateIcon("default"), "none.png");
    // The alpha of 0.3 becomes the map view intensity, and the colour itself stays opaque.
    faction.setColour(Ogre::ColourValue(0.5f, 0.25f, 1.0f, 0.3f));
    EXPECT_EQ(faction.getColour(), Ogre::ColourValue(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_EQ(faction.getMapViewColourIntensity(), 0.3f);
    // No rank table yet: lookups still answer.
    EXPECT_EQ(faction.getRankName(0.5f), "undefined");
}
