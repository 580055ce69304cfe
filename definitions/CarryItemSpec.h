#pragma once

#include <cstdint>

// The definition of a kind of carry item.
class CarryItemSpec {
public:
    CarryItemSpec() = default;
    CarryItemSpec(const CarryItemSpec&) = delete;
    CarryItemSpec& operator=(const CarryItemSpec&) = delete;

    int32_t slot = 0;
};
