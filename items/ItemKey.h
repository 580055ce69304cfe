#pragma once

#include <cstdint>
#include <iosfwd>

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

    // Two bytes: the kind's low byte, then the index byte (0xFF for -1).
    // Indexes travel in -1..254; the kind byte reads back signed.
    void write(std::ostream& out) const;
    void read(std::istream& in, bool skip);

    int32_t kind = 0;
    int32_t index = 0;
};

// The item kind a slot type holds: 0 and 1 weapons, 2 grenades, 4 carry
// items; 4 (none) for every other type.
int32_t getItemKindOfSlot(int32_t slotType);
