/*
 * Covers the forgiving converters from text to numbers, booleans, vectors and colours. They read a
 * leading value and ignore what follows, or fall back to a default, while the whole-text variants
 * refuse trailing characters. The tests preset a value that differs from the results in question,
 * so an untouched output can be told from a written one.
 */
#include "core/TextConverter.h"

#include <gtest/gtest.h>

#include <cfloat>

// Digits are read as decimal until the first other character: "010" is 10, not octal 8, and "0x10"
// stops after its 0. Without a digit the default comes back, and numbers out of range are clamped
// to the nearest limit.
TEST(TextConverter, IntegersReadTheLeadingDecimalNumber) {
    struct Case {
        const char* text;
        int32_t expected;
    };
    const Case cases[] = {
        {"42", 42},       {"  -7", -7},     {"+5", 5},          {"12abc", 12},
        {"010", 10},      {"08080", 8080},  {"0x10", 0},        {"abc", -1},
        {"", -1},         {"-", -1},        {"2147483647", 2147483647},
        {"3000000000", 2147483647},         {"-99999999999", INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, TextConverter::parseInt(c.text, -1)) << c.text;
    EXPECT_EQ(0, TextConverter::parseInt("yes"));
}

// Too large an id is clamped to UINT64_MAX and still counts as read. "-1" is refused instead of
// wrapping round, and a refusal leaves the 7 in place.
TEST(TextConverter, UnsignedIdsReadTheLeadingDecimalNumber) {
    struct Case {
        const char* text;
        bool read;
        uint64_t expected;
    };
    const Case cases[] = {
        {"123", true, 123},
        {" +76561198000000000x", true, 76561198000000000ull},
        {"18446744073709551615", true, UINT64_MAX},
        {"99999999999999999999", true, UINT64_MAX},
        {"-1", false, 7},
        {"abc", false, 7},
        {"", false, 7},
    };
    for (const Case& c : cases) {
        uint64_t value = 7;
        EXPECT_EQ(c.read, TextConverter::tryParseUInt64(c.text, value)) << c.text;
        EXPECT_EQ(c.expected, value) << c.text;
    }
}

// An exponent without digits is dropped, so "5e" is 5. The words nan and inf give the default,
// while values beyond a float's range become plus or minus FLT_MAX.
TEST(TextConverter, RealsReadTheLeadingDecimalNumber) {
    struct Case {
        const char* text;
        float expected;
    };
    const Case cases[] = {
        {"1.5", 1.5f},  {" -2.25x", -2.25f}, {".5", 0.5f},   {"1e3", 1000.0f}, {"5e", 5.0f},
        {"nan", -1.0f}, {"inf", -1.0f},      {"0x1p3", 0.0f}, {"abc", -1.0f},  {"1e99", FLT_MAX},
        {"-1e400", -FLT_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, TextConverter::parseReal(c.text, -1.0f)) << c.text;
}

// A matching start is enough, as "Trueish" shows, but a leading blank is not skipped. Unknown
// words give the default, whichever it is.
TEST(TextConverter, BooleansAcceptTheirWordsInAnyCase) {
    struct Case {
        const char* text;
        bool defaultValue;
        bool expected;
    };
    const Case cases[] = {
        {"true", false, true}, {"YES", false, true},  {"1", false, true},   {"Trueish", false, true},
        {"false", true, false}, {"No", true, false},  {"0", true, false},   {"maybe", true, true},
        {"maybe", false, false}, {" true", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, TextConverter::parseBool(c.text, c.defaultValue)) << c.text;
}

// Leading blanks pass and trailing ones do not. 1e39 is refused as beyond a float, where parseReal
// would clamp it.
TEST(TextConverter, IsNumberWantsTheWholeText) {
    EXPECT_TRUE(TextConverter::isNumber("1.5"));
    EXPECT_TRUE(TextConverter::isNumber(" -3"));
    EXPECT_FALSE(TextConverter::isNumber("1.5 "));
    EXPECT_FALSE(TextConverter::isNumber("nan"));
    EXPECT_FALSE(TextConverter::isNumber("0x10"));
    EXPECT_FALSE(TextConverter::isNumber("1e39"));
    EXPECT_FALSE(TextConverter::isNumber(""));
}

// Clamped numbers still count as read here; only missing digits or trailing characters make the
// call fail and leave the 9.
TEST(TextConverter, WholeIntegersWantNothingAfterTheDigits) {
    struct Case {
        const char* text;
        bool read;
        int32_t expected;
    };
    const Case cases[] = {
        {"42", true, 42},        {"+5", true, 5},       {"-0", true, 0},      {"080", true, 80},
        {" 7", true, 7},         {"12x", false, 9},     {"1.5", false, 9},    {"7 ", false, 9},
        {"", false, 9},          {"-", false, 9},       {"0x10", false, 9},   {"1e3", false, 9},
        {"99999999999", true, INT32_MAX},               {"-99999999999", true, INT32_MIN},
    };
    for (const Case& c : cases) {
        int32_t value = 9;
        EXPECT_EQ(c.read, TextConverter::tryParseWholeInt(c.text, value)) << c.text;
        EXPECT_EQ(c.expected, value) << c.text;
    }
}

// A wrong number of parts gives the whole fallback, while one unreadable part costs only its own
// component: "1 x 3" becomes 1, 8, 3.
TEST(TextConverter, VectorsNeedTheirPartCountAndKeepDefaultsPerComponent) {
    const Ogre::Vector3 fallback(7, 8, 9);
    EXPECT_EQ(Ogre::Vector3(1, 2, 3), TextConverter::parseVector3("1 2\t3", fallback));
    EXPECT_EQ(Ogre::Vector3(1, 8, 3), TextConverter::parseVector3("1 x 3", fallback));
    EXPECT_EQ(fallback, TextConverter::parseVector3("1 2", fallback));
    EXPECT_EQ(fallback, TextConverter::parseVector3("1 2 3 4", fallback));
    EXPECT_EQ(Ogre::Vector2(0.5f, -1), TextConverter::parseVector2(" 0.5  -1 "));
    EXPECT_EQ(Ogre::Vector4(1, 2, 3, 4), TextConverter::parseVector4("1 2 3 4"));
    // With three parts the alpha is 1; two parts are too few and give black.
    EXPECT_EQ(Ogre::ColourValue(0.5f, 0.25f, 1, 1), TextConverter::parseColourValue("0.5 0.25 1"));
    EXPECT_EQ(Ogre::ColourValue(0, 0, 0, 0.5f), TextConverter::parseColourValue("0 0 0 0.5"));
    EXPECT_EQ(Ogre::ColourValue::Black, TextConverter::parseColourValue("1 1"));
}
