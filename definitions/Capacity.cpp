/*
 * Finds the carrying capacity for an authority among levels sorted by threshold.
 */
#include "definitions/Capacity.h"

#include <cmath>
#include <iterator>

const Capacity DEFAULT_CAPACITY;

void CapacityLevels::set(const Capacity& capacity) {
    // A NaN threshold would break the map's ordering.
    if (std::isnan(capacity.source_value))
        return;
    mLevels[capacity.source_value] = capacity;
}

const Capacity& CapacityLevels::lookup(float authority) const {
    // With levels at 0 and 100, authority 100 makes upper_bound return the end, so the level at
    // 100 applies; 99 gets the one at 0.
    auto above = mLevels.upper_bound(authority);
    if (above == mLevels.begin())
        return DEFAULT_CAPACITY;
    return std::prev(above)->second;
}

float CapacityLevels::firstAvailableSourceValue() const {
    for (const auto& level : mLevels) {
        if (level.second.value > 0)
            return level.second.source_value;
    }
    return -1.0f;
}
