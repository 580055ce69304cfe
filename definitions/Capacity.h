#pragma once

#include <cstdint>
#include <map>

// How many of an item may be carried from a given authority on.
class Capacity {
public:
    Capacity() = default;
    Capacity(int32_t value, float sourceValue) : value(value), sourceValue(sourceValue) {}
    virtual ~Capacity() = default;

    int32_t value = 1;
    float sourceValue = 0.0f;
};

// The capacity of whoever has no applying level.
extern const Capacity DEFAULT_CAPACITY;

// A step function of authority: each level applies from its source value on.
class CapacityLevels {
public:
    CapacityLevels() = default;
    virtual ~CapacityLevels() = default;

    // A level of the same source value is replaced.
    void set(const Capacity& capacity);
    // The level with the greatest threshold not above x; the default below
    // every level.
    const Capacity& lookup(float x) const;
    // The lowest source value whose level allows any; -1 when none does.
    float firstAvailableSourceValue() const;

private:
    std::map<float, Capacity> mLevels;
};
