#pragma once

#include "items/ItemSpecification.h"

#include <cstdint>

// A radio call's definition; it begins with its item part.
class CallSpec : public ItemSpecification {
public:
    CallSpec() = default;
    CallSpec(const CallSpec&) = delete;
    CallSpec& operator=(const CallSpec&) = delete;

    // The position in the game's call list.
    int32_t getIndex() const { return index; }

    int32_t index = -1;
};
