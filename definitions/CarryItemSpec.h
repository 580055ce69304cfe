#pragma once

#include "definitions/Modifiers.h"
#include "items/ItemSpecification.h"

#include <cstdint>
#include <string>

// The definition of a kind of carry item.
class CarryItemSpec : public ItemSpecification {
public:
    CarryItemSpec() = default;
    CarryItemSpec(const CarryItemSpec&) = delete;
    CarryItemSpec& operator=(const CarryItemSpec&) = delete;

    // The position in the game's carry item list.
    int32_t getIndex() const { return index; }

    int32_t index = 0;
    // The mesh file of the model element.
    std::string model;
    ItemModifiers modifiers;
    // The key of the carry item this one turns into when used up; the two
    // indexes are linked once every carry item is loaded (-1: none).
    std::string transform_on_consume;
    int32_t transformTargetIndex = -1;
    int32_t transformedFromIndex = -1;

    // The values clients must share with the server, for the content hash.
    void appendContentText(std::string& listing) const;
};
