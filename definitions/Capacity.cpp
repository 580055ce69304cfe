#include "definitions/Capacity.h"

#include <iterator>

const Capacity DEFAULT_CAPACITY;

void CapacityLevels::set(const Capacity& capacity) {
    mLevels[capacity.sourceValue] = capacity;
}

const Capacity& CapacityLevels::lookup(float x) const {
    auto above = mLevels.upper_bound(x);
    if (above == mLevels.begin())
        return DEFAULT_CAPACITY;
    return std::prev(above)->second;
}

float CapacityLevels::firstAvailableSourceValue() const {
    for (const auto& level : mLevels)
        if (level.second.value > 0)
            return level.second.sourceValue;
    return -1.0f;
}
