#pragma once

#include "items/ItemSpecification.h"

#include <cstdint>

// The definition of a kind of grenade (a thrown projectile).
class GrenadeSpec : public ItemSpecification {
public:
    GrenadeSpec() = default;
    GrenadeSpec(const GrenadeSpec&) = delete;
    GrenadeSpec& operator=(const GrenadeSpec&) = delete;

    // The position in the game's grenade list.
    int32_t getIndex() const { return index; }

    int32_t index = 0;
};
