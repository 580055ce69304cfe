#pragma once

#include "definitions/Capacity.h"

#include <cstdint>
#include <string>

// The part every holdable item's definition shares: what the inventory, the
// shops and the display need.
class ItemSpecification {
public:
    ItemSpecification() = default;
    virtual ~ItemSpecification() = default;

    float getEncumbrance() const { return encumbrance; }
    float getBuyPrice() const { return buyPrice; }
    float getSellPrice() const { return sellPrice; }
    int32_t getSlot() const { return slot; }
    const CapacityLevels& getCapacityLevels() const { return capacityLevels; }

    std::string name;
    std::string nameKey;
    CapacityLevels capacityLevels;
    std::string hudIcon = "hud_ak47.png";
    float encumbrance = 1.0f;
    float buyPrice = 1.0f;
    float sellPrice = 1.0f;
    std::string key = "unset key";
    bool draggable = true;
    int32_t slot = 0;
};
