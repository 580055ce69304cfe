/*
 * Checks how TextTable keeps several texts per key: merge appends, add aims at an index, get reads
 * by index and getRandom draws one. Lookups that miss give empty text. A copy takes the random
 * state along.
 */
#include "config/TextTable.h"

#include <gtest/gtest.h>

#include <set>

TEST(TextTableTest, UnknownKeysGiveTheEmptyTextWithoutADraw) {
    TextTable table;
    table.merge("a", "x");
    TextTable copy = table;
    EXPECT_EQ(table.getRandom("missing"), "");
    EXPECT_EQ(table.get("missing", 0), "");
    EXPECT_EQ(table.count("missing"), 0);
    // The copy has drawn nothing either: both continue alike.
    table.merge("b", "1");
    table.merge("b", "2");
    copy.merge("b", "1");
    copy.merge("b", "2");
    // A draw spent on the missing key would put the two sequences out of step.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(table.getRandom("b"), copy.getRandom("b"));
}

TEST(TextTableTest, MergedVariantsAreAllCandidates) {
    TextTable table;
    table.merge("k", "one");
    table.merge("k", "two");
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i)
        seen.insert(table.getRandom("k"));
    EXPECT_EQ(seen, (std::set<std::string>{"one", "two"}));
    EXPECT_EQ(table.count("k"), 2);
    EXPECT_EQ(table.count("K"), 0);
    table.clear();
    EXPECT_EQ(table.getRandom("k"), "");
}

TEST(TextTableTest, AddPadsToTheVariantIndex) {
    TextTable table;
    table.add("k", "A", 2);
    // Index 1 is already taken by padding, so B goes to the end, at 3.
    table.add("k", "B", 1);
    ASSERT_EQ(table.count("k"), 4);
    EXPECT_EQ(table.get("k", 0), "");
    EXPECT_EQ(table.get("k", 2), "A");
    EXPECT_EQ(table.get("k", 3), "B");
    EXPECT_EQ(table.get("k", -1), "");
    EXPECT_EQ(table.get("k", 4), "");
}
