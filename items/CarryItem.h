#pragma once

#include <cstdint>

// A carry item's sync id is the carry item id counter's value when it is made.
// The game's constructor sets the counter back to 0.
void resetCarryItemIdCounter();
// The id the next carry item gets.
int32_t getCarryItemIdCounter();

// An item a soldier carries in the backpack slot or lays down.
class CarryItem {
public:
    // Takes the next carry item id.
    CarryItem();
    virtual ~CarryItem() = default;
    CarryItem(const CarryItem&) = delete;
    CarryItem& operator=(const CarryItem&) = delete;

    int32_t getId() const { return mId; }

private:
    int32_t mId;
};
