#pragma once

#include "items/ItemSpecification.h"

// A radio call's definition; it begins with its item part.
class CallSpec : public ItemSpecification {
public:
    CallSpec() = default;
    CallSpec(const CallSpec&) = delete;
    CallSpec& operator=(const CallSpec&) = delete;
};
