#pragma once

#include "core/Handle.h"
#include "items/FreeItem.h"

#include <cstdint>

class CarryItemSpec;

// A carry item's sync id is the carry item id counter's value when it is made.
// The game's constructor sets the counter back to 0.
void resetCarryItemIdCounter();
// The id the next carry item gets.
int32_t getCarryItemIdCounter();

// An item a soldier carries in the backpack slot or lays down.
class CarryItem : public FreeItem {
public:
    // Takes the next carry item id.
    CarryItem();
    ~CarryItem() override;
    CarryItem(const CarryItem&) = delete;
    CarryItem& operator=(const CarryItem&) = delete;

    int32_t getId() const { return mId; }
    // Holders take one count each; the handle reads empty once the item is
    // gone.
    ZKT::Handle<CarryItem> acquireHandle() const { return mHandle; }
    CarryItemSpec* getSpec() const { return mSpec; }
    void setSpec(CarryItemSpec* spec) { mSpec = spec; }

private:
    int32_t mId;
    ZKT::Handle<CarryItem> mHandle;
    CarryItemSpec* mSpec = nullptr;
};
