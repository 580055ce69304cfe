/*
 * Checks which entries the keyed sound and effect tables yield, whether a pick consumes a random
 * number, and which effects reach the effect system. Tests that need no playback pass a null game
 * and look only at return values. The fixture instead connects a recording effect system to a
 * Game, so that a play call on the table ends up as ids, colours and positions in the recorder.
 * The recorder accumulates across calls, so it has to be cleared between plays that are compared
 * separately.
 */
#include "definitions/EffectTable.h"
#include "definitions/SoundTable.h"

#include "core/RandomGenerator.h"
#include "game/Game.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/RecordingEffectSystem.h"

#include <gtest/gtest.h>

#include <vector>

using TestSupport::RecordingEffectSystem;

TEST(SoundTableTest, MissingKeyGivesTheDefaultWithoutADraw) {
    SoundTable table;
    seedRandom(5);
    const SoundEntry& entry = table.pick(3);
    EXPECT_EQ(entry.soundId, -1);
    EXPECT_EQ(entry.key, -1);
    EXPECT_FLOAT_EQ(entry.volume, 1.0f);
    EXPECT_FLOAT_EQ(entry.pitchVariety, -1.0f);
    // Reseeding with 5 replays the same sequence, so the two numbers match only if the pick in
    // between left the generator alone.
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
    // Skips the one number the pick should have used, so next has to be the second number after
    // seed 5. The draw is expected even though there is a single candidate.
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
    // False although key 5 has a fallback entry: the result tells whether the context has entries
    // of its own, not whether the key is known.
    EXPECT_FALSE(table.playIndex(nullptr, 5, 3, Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_Y, Ogre::ColourValue::White));
    EXPECT_FALSE(table.playIndex(nullptr, 1, -1, Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_Y, Ogre::ColourValue::White));
    // The lookup by key returns the entries of all contexts together, here the one for context 7
    // and the fallback.
    EXPECT_EQ(table.find(5).size(), 2u);
    EXPECT_TRUE(table.find(9).empty());
}

namespace {

// A contextIndex of -1 makes the entry a fallback for its key.
EffectTableEntry effectEntry(int32_t key, int32_t contextIndex, int32_t effectId, bool useColour = true) {
    EffectTableEntry entry;
    entry.key = key;
    entry.contextIndex = contextIndex;
    entry.effectId = effectId;
    entry.useColour = useColour;
    return entry;
}

class EffectTablePlayTest : public ::testing::Test {
protected:
    EffectTablePlayTest() {
        GameTestAccess::effectSystem(game) = &effects;
        // Key 0: context 7 (ids 70, 71), 2 (id 20), 5 (id 50), fallback (id 10).
        table.add(effectEntry(0, 7, 70));
        // The fallback is added between the entries of context 7, so a correct result can't depend
        // on a context's entries being adjacent or on the fallback coming last.
        table.add(effectEntry(0, -1, 10));
        table.add(effectEntry(0, 2, 20));
        table.add(effectEntry(0, 5, 50));
        table.add(effectEntry(0, 7, 71));
    }
    // Members are destroyed in reverse order, so effects goes before game; without the reset the
    // game would be left pointing at a destroyed object.
    ~EffectTablePlayTest() override { GameTestAccess::effectSystem(game) = nullptr; }

    Game game{nullptr};
    RecordingEffectSystem effects;
    EffectTable table;
    const Ogre::Vector3 position = Ogre::Vector3(1.0f, 2.0f, 3.0f);
    const Ogre::ColourValue red = Ogre::ColourValue::Red;
};

TEST_F(EffectTablePlayTest, ContextsPlayTheirOwnEntriesElseTheFallback) {
    struct Case {
        int32_t contextIndex;
        std::vector<int> expected;
    };
    // Context 7 plays both its entries in the order added, without the fallback; context 3 has
    // none and gets id 10; -1 asks for the fallback directly.
    const Case cases[] = {{7, {70, 71}}, {3, {10}}, {-1, {10}}};
    for (const Case& c : cases) {
        effects.played.clear();
        EXPECT_TRUE(table.play(&game, 0, c.contextIndex, position, Ogre::Vector3::UNIT_Y, red));
        EXPECT_EQ(effects.playedIds(), c.expected) << "context " << c.contextIndex;
    }
    effects.played.clear();
    // An unknown key still returns true and simply plays nothing, unlike playIndex, which returns
    // false for one.
    EXPECT_TRUE(table.play(&game, 9, 7, position, Ogre::Vector3::UNIT_Y, red));
    EXPECT_TRUE(effects.played.empty());
}

TEST_F(EffectTablePlayTest, ListPlaysOnlyTheLastContextWithEntries) {
    // Both contexts have entries, but only the later one plays: 50 is heard and 20 is not.
    EXPECT_TRUE(table.playIndexList(&game, 0, {2, 5}, position, Ogre::Vector3::UNIT_Y, red));
    EXPECT_EQ(effects.playedIds(), std::vector<int>{50});
    effects.played.clear();
    // Context 9 has no entries, so the choice stays with 2, the last listed context that has some;
    // the fallback is not used.
    EXPECT_TRUE(table.playIndexList(&game, 0, {2, 9}, position, Ogre::Vector3::UNIT_Y, red));
    EXPECT_EQ(effects.playedIds(), std::vector<int>{20});
    effects.played.clear();
    EXPECT_TRUE(table.playIndexList(&game, 0, {}, position, Ogre::Vector3::UNIT_Y, red));
    EXPECT_EQ(effects.playedIds(), std::vector<int>{10});
}

TEST_F(EffectTablePlayTest, EntriesWithoutColourPlayWhite) {
    EffectTable plain;
    // Both entries are played with red; the useColour flag decides for each entry whether that
    // colour or white is passed on.
    plain.add(effectEntry(1, -1, 30, false));
    plain.add(effectEntry(1, -1, 31, true));
    plain.play(&game, 1, -1, position, Ogre::Vector3::UNIT_X, red);
    ASSERT_EQ(effects.played.size(), 2u);
    EXPECT_EQ(effects.played[0].colour, Ogre::ColourValue::White);
    EXPECT_EQ(effects.played[1].colour, red);
    EXPECT_EQ(effects.played[1].position, position);
    EXPECT_EQ(effects.played[1].direction, Ogre::Vector3::UNIT_X);
}

}  // namespace

TEST(EffectListTest, KeysHoldTheirEffectsInOrder) {
    EffectList list;
    EXPECT_TRUE(list.find(0).empty());
    EXPECT_FALSE(list.contains(0));
    EffectEntry first;
    EXPECT_EQ(first.key, 0);
    EXPECT_EQ(first.effectId, -1);
    first.effectId = 4;
    // The copy keeps key 0, the default, so both effects land under the same key in the order
    // added.
    EffectEntry second = first;
    second.effectId = 6;
    list.add(first);
    list.add(second);
    EXPECT_TRUE(list.contains(0));
    ASSERT_EQ(list.find(0).size(), 2u);
    EXPECT_EQ(list.find(0)[1].effectId, 6);
    EXPECT_TRUE(list.find(1).empty());
}
