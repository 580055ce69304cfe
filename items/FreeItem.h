#pragma once

#include "items/Item.h"

// An item that exists as an object of its own: in a hand or loose in the
// world. Plain debris (the soldier's knife among them) is one of these.
class FreeItem : public Item {
public:
    FreeItem() = default;
    ~FreeItem() override = default;
};
