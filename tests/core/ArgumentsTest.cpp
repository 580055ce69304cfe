/*
 * Checks the search for start words by key. A key matches the beginning of a word without regard
 * to case, and the first match wins.
 */
#include "core/Arguments.h"

#include <gtest/gtest.h>

TEST(Arguments, WordsAreFoundByKey) {
    const ArgumentList words = {"verbose", "Map=mymap", "+connect", "map=second", "max_mtu= 1200 "};
    struct Case {
        const char* key;
        bool found;
        int32_t index;
        const char* value;
    };
    // A key ending in = gives the trimmed rest of the word, while a bare word gives itself.
    // Without a match, or with an empty key, value and index stay as they were.
    const Case cases[] = {
        {"map=", true, 1, "mymap"},
        {"max_mtu=", true, 4, "1200"},
        {"+connect", true, 2, "+connect"},
        {"verbose", true, 0, "verbose"},
        {"load=", false, -1, "untouched"},
        {"", false, -1, "untouched"},
    };
    for (const Case& c : cases) {
        std::string value = "untouched";
        int32_t index = -1;
        EXPECT_EQ(c.found, findArgumentValue(words, c.key, value)) << c.key;
        EXPECT_EQ(c.value, value) << c.key;
        EXPECT_EQ(c.found, findArgument(words, c.key, &index)) << c.key;
        EXPECT_EQ(c.index, index) << c.key;
        EXPECT_EQ(c.found, findArgument(words, c.key)) << c.key;
    }
}

TEST(Arguments, RemoveTakesOnlyTheFirstMatchAndKeepsOrder) {
    ArgumentList words = {"verbose", "map=a", "pipes", "map=b"};
    // Only map=a goes; map=b would be found by the next search.
    removeArgument(words, "map=");
    EXPECT_EQ((ArgumentList{"verbose", "pipes", "map=b"}), words);
    removeArgument(words, "load=");
    EXPECT_EQ((ArgumentList{"verbose", "pipes", "map=b"}), words);
}
