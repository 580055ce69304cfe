#pragma once

#include <cstdint>
#include <map>

// How many of an item a soldier may carry from an authority on.
class Capacity {
public:
    virtual ~Capacity() = default;

    // 0 or less: none.
    int32_t value = 1;
    float source_value = 0.0f;
};

// The capacity that applies where no level does.
extern const Capacity DEFAULT_CAPACITY;

// Capacity as a step function of the carrier's authority.
class CapacityLevels {
public:
    virtual ~CapacityLevels() = default;

    // Stored under its own source value, replacing a level with the same one.
    void set(const Capacity& capacity);
    // The level with the greatest threshold not above the authority; the
    // default capacity below every level and for no levels. The reference
    // stays valid until the levels change.
    const Capacity& lookup(float authority) const;
    // The lowest authority at which any can be carried; -1.0 when none ever.
    float firstAvailableSourceValue() const;

private:
    std::map<float, Capacity> mLevels;
};
