#pragma once

#include "items/ItemSpecification.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The definition of a kind of weapon.
class WeaponSpec : public ItemSpecification {
public:
    WeaponSpec() = default;
    WeaponSpec(const WeaponSpec&) = delete;
    WeaponSpec& operator=(const WeaponSpec&) = delete;

    // The position in the game's weapon list.
    int32_t getIndex() const { return index; }

    int32_t index = 0;
    // Firing effects, in order; empty for the default firing effect.
    std::vector<int32_t> effects;
    bool suppressed = false;
    // As the definition names them, and their ids once the map's resources
    // are loaded, in the same order.
    std::vector<std::string> tagNames;
    std::vector<int32_t> tagIds;
    // The definition's "class" (0 to 5) and kind value.
    int32_t weaponClass = 0;
    int32_t kind = 0;
    int32_t magazine_size = 0;
    float sight_range_modifier = 1.0f;
    bool carry_in_two_hands = true;
    // How far behind the weak hand the weapon is held when only that hand
    // holds it.
    float weak_hand_hold = 0.0f;
    // Sound indexes by key ("effect", "stab", the reload and cycle keys).
    std::map<std::string, int32_t> sounds;
};
