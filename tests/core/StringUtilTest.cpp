/*
 * Pins down the free text helpers: prefix matching, splitting at a separator, strict number
 * reading, vector detection, character conversion and the cleaning of names. The tests share no
 * state; each passes literals in and compares the result, with a table of cases where many inputs
 * follow one rule.
 */
#include "core/StringUtil.h"

#include <gtest/gtest.h>

#include <cfloat>

// The prefix must be given in lower case: the text is lowered and the prefix is not, so "Map="
// fails even against itself. An empty prefix matches nothing.
TEST(StringUtil, StartsWithLowerCasesOnlyTheText) {
    EXPECT_TRUE(startsWith("Map=abc", "map="));
    EXPECT_FALSE(startsWith("map=abc", "Map="));
    EXPECT_FALSE(startsWith("map=abc", ""));
    EXPECT_FALSE(startsWith("map", "map="));
    EXPECT_TRUE(startsWith("+connect", "+connect"));
}

TEST(StringUtil, TextAfterTakesTheFirstSeparatorAndTrims) {
    // Text without the separator comes back whole, trimmed like the rest.
    EXPECT_EQ("value", textAfter(" key = value \r", '='));
    EXPECT_EQ("novalue", textAfter("\tnovalue ", '='));
    EXPECT_EQ("b=c", valueAfterEquals("a=b=c"));
    EXPECT_EQ("", valueAfterEquals("map="));
}

// A number is accepted only if writing it out again gives the same text, so "042" is refused
// although 42 is stored. Too large a number is clamped and refused.
TEST(StringUtil, StrictIntegersMustBeTheirOwnDecimalWriting) {
    struct Case {
        const char* text;
        bool accepted;
        int32_t value;
    };
    const Case cases[] = {
        {"42", true, 42},         {"-7", true, -7},   {"0", true, 0},           {"042", false, 42},
        {"4x", false, 4},         {"+5", false, 5},   {" 5", false, 5},         {"5.0", false, 5},
        {"-2147483648", false, INT32_MIN},            {"abc", false, INT32_MIN},
        {"2147483647", true, 2147483647},             {"3000000000", false, 2147483647},
    };
    for (const Case& c : cases) {
        // No row expects 99, so a call that left out unwritten would fail, even for refused text.
        int32_t out = 99;
        EXPECT_EQ(c.accepted, parseIntStrict(c.text, out)) << c.text;
        EXPECT_EQ(c.value, out) << c.text;
    }
}

TEST(StringUtil, StrictRealsRefuseBlanksAndNonNumbers) {
    float out = 9.0f;
    EXPECT_TRUE(parseRealStrict("1.5", out));
    EXPECT_EQ(1.5f, out);
    EXPECT_TRUE(parseRealStrict("-0", out));
    EXPECT_EQ(0.0f, out);
    out = 9.0f;
    // Unlike the integer reader, a refusal here keeps the old value.
    EXPECT_FALSE(parseRealStrict("abc", out));
    EXPECT_EQ(9.0f, out);
    EXPECT_FALSE(parseRealStrict("1 2", out));
    EXPECT_FALSE(parseRealStrict(" 1", out));
    // This is FLT_MIN, the smallest normal float, and it is refused too.
    EXPECT_FALSE(parseRealStrict("1.1754944e-38", out));
}

TEST(StringUtil, VectorTextIsTwoToFourPartsWithSomeNumber) {
    EXPECT_TRUE(isVectorText("1 2"));
    EXPECT_TRUE(isVectorText("1 a 3"));
    EXPECT_TRUE(isVectorText("a b c 4"));
    EXPECT_FALSE(isVectorText("a b"));
    EXPECT_FALSE(isVectorText("1"));
    EXPECT_FALSE(isVectorText("1 2 3 4 5"));
    EXPECT_FALSE(isVectorText(""));
}

TEST(StringUtil, TextConversions) {
    EXPECT_EQ("\xC3\xA9", latin1ToUtf8("\xE9"));
    EXPECT_EQ("A", latin1ToUtf8("A"));
    EXPECT_EQ("abc", stripFileNameCharacters("  a.b:c ", "x"));
    EXPECT_EQ("x", stripFileNameCharacters("...", "x"));
    EXPECT_EQ("ab", stripFileNameCharacters("*?|\\/\"<a>b", "x"));
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    EXPECT_EQ("3 -3 0", vector3ToIntText(Ogre::Vector3(2.5f, -2.5f, 0.49f)));
    EXPECT_EQ("-1 1 100", vector3ToIntText(Ogre::Vector3(-1.2f, 0.5f, 99.6f)));
    EXPECT_TRUE(containsAny({1, 2, 3}, {5, 3}));
    EXPECT_FALSE(containsAny({1, 2}, {3}));
    EXPECT_FALSE(containsAny({}, {3}));
}

// Names from players reach the operator's terminal and the log.
TEST(StringUtil, PrintableTextReplacesEveryControlCharacter) {
    // The texts are std::string, so a row can carry a zero byte by stating its length.
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"EAGLE", "EAGLE"},
        {"", ""},
        {"\x1B[2J\x1B]0;owned\x07", "?[2J?]0;owned?"},
        {std::string("A\rB\0C\nD\tE", 9), "A?B?C?D?E"},
        {"del\x7F", "del?"},
        // Blanks, '~' and bytes of UTF-8 or Latin-1 text stay.
        {" ~\xC3\xA9\xE9\x80\xFF", " ~\xC3\xA9\xE9\x80\xFF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printableText(c.text), c.shown);
}
