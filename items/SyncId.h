#pragma once

#include <algorithm>
#include <cstdint>

// Weapons and vehicles are numbered from 0 upwards by counters that an id
// read from a peer, a snapshot or a save moves past itself. Such ids are taken
// only up to this bound: far above what a battle ever numbers (a counter counts
// every weapon or vehicle made since the battle began), and half the range, so
// that the counters and the ids laid out after a first one (a soldier's second
// weapon, a vehicle's turrets) never come near INT32_MAX.
const int32_t LARGEST_SYNC_ID = INT32_MAX / 2;

// Whether an id read from outside may name a weapon or a vehicle.
inline bool isSyncId(int32_t id) {
    return id >= 0 && id <= LARGEST_SYNC_ID;
}

// The id `offset` places after `first`. -1 (numbered by the counter) stays
// -1; past LARGEST_SYNC_ID the sum stops at INT32_MAX, which the setters
// refuse, instead of overflowing.
inline int32_t syncIdAfter(int32_t first, int32_t offset) {
    if (first < 0)
        return -1;
    return int32_t(std::min<int64_t>(int64_t(first) + offset, INT32_MAX));
}
