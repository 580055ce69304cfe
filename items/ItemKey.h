#pragma once

#include <cstdint>

// Names an item specification: kind 0 weapon, 1 grenade, 2 radio call,
// 3 carry item, 4 none; index into the game's list of that kind, -1 none.
struct ItemKey {
    ItemKey() = default;
    ItemKey(int32_t kind, int32_t index) : kind(kind), index(index) {}

    void set(int32_t newKind, int32_t newIndex) {
        kind = newKind;
        index = newIndex;
    }
    bool operator==(const ItemKey& other) const { return kind == other.kind && index == other.index; }
    bool operator!=(const ItemKey& other) const { return !(*this == other); }

    int32_t kind = 0;
    int32_t index = 0;
};
