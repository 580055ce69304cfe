#include "items/CarryItem.h"

namespace {
int32_t nextCarryItemId = 0;
}

void resetCarryItemIdCounter() {
    nextCarryItemId = 0;
}

int32_t getCarryItemIdCounter() {
    return nextCarryItemId;
}

CarryItem::CarryItem() : mId(nextCarryItemId++), mHandle(this) {}

CarryItem::~CarryItem() {
    mHandle.clear();
}
