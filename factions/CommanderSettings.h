#pragma once

#include <cstdint>

// How a faction's commander AI shares its soldiers between defence and
// attack; saved with the faction and changed by the metagame.
struct CommanderSettings {
    float base_defense = 0.64f;
    float border_defense = 0.14f;
    // The commander gives orders only while this and the comms are on.
    bool ai_active = true;
    int32_t attack_target_spread = 2;
    int32_t attack_start_spread = 2;
    int32_t minimum_squad_size_to_send_to_side_base_attack = 4;
    float side_base_attack_probability = 0.05f;
    bool distribute_defense = true;
    float start_attack_break_time = -1.0f;
    float attack_break_time = -1.0f;
    int32_t reduce_border_soldier_count_for_attack_boost = 10;
    float reduce_defense_for_final_attack = 0.1f;
};
