#pragma once

#include <cstdint>
#include <string>

class TiXmlElement;

// The words shared by definition files, read into the numbers the readers
// store. Words are case-sensitive; unknown words are never reported.

// The state a hit puts a character in.
enum CharacterHitState : int32_t {
    HIT_STATE_NONE = 0,
    HIT_STATE_DEATH = 1,
    HIT_STATE_STUN = 2,
    HIT_STATE_WOUND = 3,
    HIT_STATE_UNWOUND = 4
};

// The class of thing an instance reference names. No word gives 2.
enum InstanceClass : int32_t {
    INSTANCE_PROJECTILE = 0,
    INSTANCE_SOLDIER = 1,
    INSTANCE_WEAPON = 3,
    INSTANCE_CARRY_ITEM = 4,
    INSTANCE_VEHICLE = 5,
    INSTANCE_VISUAL_ITEM = 6,
    INSTANCE_CALL = 7,
    INSTANCE_NONE = 8
};

// "equal", "not_equal" or "not", "any": the faction relation modes of
// matchesFactionRelation; any for everything else.
int32_t readFactionCompare(const TiXmlElement* element, const std::string& name);
// "none", "death", "stun", "wound", "unwound"; anything else leaves the state.
void readCharacterState(const TiXmlElement* element, const std::string& name, int32_t& state);
void readDefaultCharacterState(const TiXmlElement* element, int32_t& state);
// Hit kind words; an unknown one is "other" as a sound key, "terrain" as an
// effect key.
int32_t readSoundHitKind(const std::string& word);
int32_t readEffectHitKind(const std::string& word);
// A non-empty class attribute sets the class (an unknown word: none); a
// present key attribute sets the key.
void readInstanceClass(const TiXmlElement* element, const std::string& className, const std::string& keyName,
                       int32_t& instanceClass, std::string& key);
