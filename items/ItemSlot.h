#pragma once

#include <cstdint>
#include <iosfwd>

// One of a person's five equipment slots: types 0 primary, 1 secondary,
// 2 grenade, 3 fourth, 4 carry item.
class ItemSlot {
public:
    ItemSlot() = default;
    virtual ~ItemSlot() = default;
    ItemSlot(const ItemSlot&) = default;
    ItemSlot& operator=(const ItemSlot&) = default;

    // An emptied slot (-1) still remembers the kind it held last.
    void setIndex(int32_t value) {
        index = value;
        if (value != -1)
            lastIndex = value;
    }
    int32_t getIndex() const { return index; }

    // Index byte, last index byte, then the amount: six bytes.
    void write(std::ostream& out) const;
    void read(std::istream& in, bool skip);

    int32_t amount = 0;
    int32_t lastIndex = -1;
    int32_t index = -1;
};
