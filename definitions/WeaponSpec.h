#pragma once

#include "items/ItemSpecification.h"

#include <cstdint>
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
};
