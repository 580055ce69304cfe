#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The definition of a kind of weapon.
class WeaponSpec {
public:
    WeaponSpec() = default;
    WeaponSpec(const WeaponSpec&) = delete;
    WeaponSpec& operator=(const WeaponSpec&) = delete;

    int32_t slot = 0;
    // Firing effects, in order; empty for the default firing effect.
    std::vector<int32_t> effects;
    bool suppressed = false;
    // As the definition names them, and their ids once the map's resources
    // are loaded, in the same order.
    std::vector<std::string> tagNames;
    std::vector<int32_t> tagIds;
};
