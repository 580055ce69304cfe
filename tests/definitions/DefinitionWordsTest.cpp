/*
 * Checks the functions that turn the words of definition attributes into numbers. Tables pair each
 * word with its number, and a null word stands for an absent attribute. The fallbacks differ
 * between readers: some give a fixed number, others keep what the caller's variable held, so
 * callers of those must set it first.
 */
#include "definitions/DefinitionWords.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// An element with the attribute, or without it for a null word.
TiXmlElement element(const char* name, const char* word) {
    TiXmlElement result("e");
    if (word)
        result.SetAttribute(name, word);
    return result;
}

TEST(DefinitionWordsTest, FactionCompare) {
    struct Case {
        const char* word;
        int32_t mode;
    };
    // Words are case-sensitive: "Equal" is unknown and reads as 2, the same as "any", an empty
    // word or no attribute.
    const Case cases[] = {{"equal", 0}, {"not_equal", 1}, {"not", 1}, {"any", 2},
                          {"Equal", 2}, {"", 2},          {nullptr, 2}};
    for (const Case& c : cases) {
        const TiXmlElement collider = element("faction_compare", c.word);
        EXPECT_EQ(readFactionCompare(&collider, "faction_compare"), c.mode) << (c.word ? c.word : "absent");
    }
}

TEST(DefinitionWordsTest, CharacterStateKeepsItsValueForUnknownWords) {
    struct Case {
        const char* word;
        int32_t state;
    };
    const Case cases[] = {{"none", 0},  {"death", 1}, {"stun", 2}, {"wound", 3},
                          {"unwound", 4}, {"Death", 9}, {"", 9},    {nullptr, 9}};
    for (const Case& c : cases) {
        const TiXmlElement result = element("character_state", c.word);
        // No word maps to 9, so a 9 afterwards means the reader didn't write.
        int32_t state = 9;
        readDefaultCharacterState(&result, state);
        EXPECT_EQ(state, c.state) << (c.word ? c.word : "absent");
    }
    const TiXmlElement result = element("result_state", "stun");
    int32_t state = 9;
    readCharacterState(&result, "result_state", state);
    EXPECT_EQ(state, 2);
}

TEST(DefinitionWordsTest, HitKindsDifferOnlyForUnknownWords) {
    struct Case {
        const char* word;
        int32_t soundKey;
        int32_t effectKey;
    };
    // An unknown or empty word counts as "other" (5) for sounds but as "terrain" (0) for effects,
    // so the two readers can't replace each other.
    const Case cases[] = {{"terrain", 0, 0}, {"static_object", 1, 1}, {"vehicle", 2, 2}, {"character", 3, 3},
                          {"shield", 4, 4},  {"other", 5, 5},         {"water", 5, 0},   {"", 5, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(readSoundHitKind(c.word), c.soundKey) << c.word;
        EXPECT_EQ(readEffectHitKind(c.word), c.effectKey) << c.word;
    }
}

TEST(DefinitionWordsTest, InstanceClass) {
    struct Case {
        const char* word;
        int32_t instanceClass;
    };
    // An unknown word gives 8, while an empty or absent one leaves the -3 set before the call.
    // Several words share a number, such as soldier and character.
    const Case cases[] = {{"grenade", 0},    {"projectile", 0}, {"throwable", 0},   {"soldier", 1},
                          {"character", 1},  {"weapon", 3},     {"carry_item", 4},  {"vehicle", 5},
                          {"visual_item", 6}, {"call", 7},      {"Call", 8},        {"spaceship", 8},
                          {"", -3},           {nullptr, -3}};
    for (const Case& c : cases) {
        TiXmlElement reference = element("instance_class", c.word);
        int32_t instanceClass = -3;
        // The element has no instance_key, so the key must survive the call.
        std::string key = "kept";
        readInstanceClass(&reference, "instance_class", "instance_key", instanceClass, key);
        EXPECT_EQ(instanceClass, c.instanceClass) << (c.word ? c.word : "absent");
        EXPECT_EQ(key, "kept");
    }
    TiXmlElement reference("e");
    reference.SetAttribute("instance_key", "jeep.vehicle");
    // Class and key are read independently: without a class attribute the 5 stays, yet the key is
    // still stored.
    int32_t instanceClass = 5;
    std::string key;
    readInstanceClass(&reference, "instance_class", "instance_key", instanceClass, key);
    EXPECT_EQ(instanceClass, 5);
    EXPECT_EQ(key, "jeep.vehicle");
}

}  // namespace
