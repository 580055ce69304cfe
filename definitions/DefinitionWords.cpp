/*
 * Turns words from definition files into the numbers stored in records. Each vocabulary is a table
 * of word and value pairs, and findWord scans it for an exact match. A miss leaves the output
 * alone, so each reader chooses its own fallback by what it puts there before the search.
 */
#include "definitions/DefinitionWords.h"

#include "core/Log.h"
#include "core/XmlUtil.h"
#include "definitions/Result.h"
#include "items/Item.h"

#include <tinyxml.h>

namespace {

struct Word {
    const char* text;
    int32_t value;
};

// Two words may share a value: "not" is a second spelling of "not_equal".
const Word FACTION_COMPARE_WORDS[] = {
    {"equal", SAME_FACTION}, {"not_equal", OTHER_FACTION}, {"not", OTHER_FACTION}, {"any", ANY_FACTION}};

const Word CHARACTER_STATE_WORDS[] = {{"none", HIT_STATE_NONE},
                                      {"death", HIT_STATE_DEATH},
                                      {"stun", HIT_STATE_STUN},
                                      {"wound", HIT_STATE_WOUND},
                                      {"unwound", HIT_STATE_UNWOUND}};

const Word HIT_KIND_WORDS[] = {{"terrain", HIT_TERRAIN}, {"static_object", HIT_STATIC_OBJECT},
                               {"vehicle", HIT_VEHICLE}, {"character", HIT_CHARACTER},
                               {"shield", HIT_SHIELD},   {"other", HIT_OTHER}};

const Word INSTANCE_CLASS_WORDS[] = {
    {"grenade", INSTANCE_PROJECTILE}, {"projectile", INSTANCE_PROJECTILE}, {"throwable", INSTANCE_PROJECTILE},
    {"soldier", INSTANCE_SOLDIER},    {"character", INSTANCE_SOLDIER},     {"weapon", INSTANCE_WEAPON},
    {"carry_item", INSTANCE_CARRY_ITEM}, {"vehicle", INSTANCE_VEHICLE},    {"visual_item", INSTANCE_VISUAL_ITEM},
    {"call", INSTANCE_CALL}};

// The array size N is deduced, so a table can grow without a count to maintain. The value is
// written only on a match, and callers rely on that for their defaults.
template <size_t N>
bool findWord(const Word (&words)[N], const std::string& text, int32_t& value) {
    for (const Word& word : words) {
        if (text == word.text) {
            value = word.value;
            return true;
        }
    }
    return false;
}

}  // namespace

int32_t readFactionCompare(const TiXmlElement* element, const std::string& name) {
    int32_t mode = ANY_FACTION;
    findWord(FACTION_COMPARE_WORDS, getAttribute(element, name), mode);
    return mode;
}

void readCharacterState(const TiXmlElement* element, const std::string& name, int32_t& state) {
    findWord(CHARACTER_STATE_WORDS, getAttribute(element, name), state);
}

void readDefaultCharacterState(const TiXmlElement* element, int32_t& state) {
    readCharacterState(element, "character_state", state);
}

// Differs from readEffectHitKind only in the preset: "shield" gives HIT_SHIELD in both, while an
// unknown or empty word gives HIT_OTHER here and HIT_TERRAIN there.
int32_t readSoundHitKind(const std::string& word) {
    int32_t kind = HIT_OTHER;
    findWord(HIT_KIND_WORDS, word, kind);
    return kind;
}

int32_t readEffectHitKind(const std::string& word) {
    int32_t kind = HIT_TERRAIN;
    findWord(HIT_KIND_WORDS, word, kind);
    return kind;
}

void readInstanceClass(const TiXmlElement* element, const std::string& className, const std::string& keyName,
                       int32_t& instanceClass, std::string& key) {
    const std::string word = getAttribute(element, className);
    if (!word.empty()) {
        // Reset first, because a miss would otherwise keep the class from before. "weapon" ends as
        // 3, an unknown word as 8.
        instanceClass = INSTANCE_NONE;
        findWord(INSTANCE_CLASS_WORDS, word, instanceClass);
        logVerbose("instance class = " + std::to_string(instanceClass));
    }
    // Outside the condition, so the key is read even when no class is given.
    queryStringAttribute(element, keyName, key);
}
