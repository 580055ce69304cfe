#pragma once

#include <cstdint>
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
};
