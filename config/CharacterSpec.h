#pragma once

#include "config/TextTable.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A tuning parameter given as a low and a high value.
struct ParameterRange {
    float low;
    float high;
};

// How the soldiers of one soldier group move, speak and carry: tuning
// parameters under their content names, and the dialogue table.
class CharacterSpec {
public:
    CharacterSpec() = default;
    virtual ~CharacterSpec() = default;
    CharacterSpec(const CharacterSpec&) = default;
    CharacterSpec& operator=(const CharacterSpec&) = default;

    int32_t id = -1;
    std::string name;

    float DETECTABILITY_PRONE = 0.6f;
    float DETECTABILITY_WOUNDED = 0.6f;
    float DETECTABILITY_CROUCHING = 0.72f;
    float DETECTABILITY_CROUCH_MOVING = 0.8f;
    float DETECTABILITY_WALKING = 0.88f;
    float DETECTABILITY_STILL = 1.0f;
    float DETECTABILITY_RUNNING = 1.0f;
    int32_t DEFAULT_SQUAD_CONFIG_INDEX = 0;
    float GRAVITY = -40.0f;
    float REQUEST_STRIKE_TIME = 2.0f;
    float SWIMMING_GRAVITY = 8.0f;
    bool CAN_USE_INVENTORY = true;
    bool CAN_USE_VEHICLES = true;
    ParameterRange ENCUMBRANCE = {-1.0f, -1.0f};
    float SPEED = 1.0f;
    ParameterRange SPEED_ENCUMBERED = {1.0f, 0.5f};
    float ACCURACY = 1.0f;
    ParameterRange ACCURACY_ENCUMBERED = {1.0f, 1.0f};

    float SIGHT_RANGE_AS_DEAD = 1.0f;
    float SIGHT_RANGE_WITHOUT_WEAPON = 1.0f;
    // The model animations bound to each animation id of the states.
    std::map<int32_t, std::vector<int32_t>> animationBindings;
    // One of the animations bound to the id (a random one when several are);
    // -1 when none is.
    int32_t pickAnimationId(int32_t animationId) const;
    // Comments by key, and dialogue lines.
    TextTable texts;
};

// The built-in specification of characters whose group brings none.
CharacterSpec* getDefaultCharacterSpec();
