#pragma once

#include "definitions/EffectTable.h"
#include "definitions/SoundTable.h"
#include "definitions/VehicleEvent.h"

#include <cstdint>
#include <string>
#include <vector>

// How a kind of static object behaves when destroyed. Owned by the game's
// list; objects keep a pointer to theirs.
class StaticObjectSpec {
public:
    // Key of the sound table's destroy sounds and of the effect table's
    // destroy effects.
    static const int32_t DESTROY_SOUND_KEY = 0;
    static const int32_t DESTROY_EFFECT_KEY = 5;

    StaticObjectSpec() = default;
    StaticObjectSpec(const StaticObjectSpec&) = delete;
    StaticObjectSpec& operator=(const StaticObjectSpec&) = delete;

    int32_t getId() const { return id; }
    bool isDestructible() const {
        return destroy_on_blast || destroy_on_stab || destroy_on_drive_over || destroy_on_request;
    }

    int32_t id = -1;
    std::string key;
    bool destroy_on_blast = false;
    bool destroy_on_stab = false;
    bool destroy_on_drive_over = false;
    bool destroy_on_request = false;
    bool undestroy_on_block_activate = true;
    std::vector<int32_t> destroy_on_drive_over_tags;
    std::vector<VehicleEvent> events;
    EffectTable effects;
    SoundTable sounds;
    float blast_damage_threshold = -1.0f;
};
