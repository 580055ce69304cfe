#pragma once

#include "items/PickupId.h"

#include <cstdint>
#include <memory>

class Character;
class GameServices;
class ItemContainer;

// Moves each picked part from the container it lies in into a container of
// the character. A part the target refuses after it left its source is
// dropped at the character, so that nothing is lost; the parts before it
// stay moved.
class ItemGroupTransfer : public PickupId::ExtractInterface {
public:
    // Target kind 5 (none) takes the parts out of their sources only. The
    // store flag goes to the target's store.
    ItemGroupTransfer(GameServices* game, Character* character, int32_t targetKind, bool storeFlag);
    ~ItemGroupTransfer() override;
    ItemGroupTransfer(const ItemGroupTransfer&) = delete;
    ItemGroupTransfer& operator=(const ItemGroupTransfer&) = delete;

    bool extract(PickupId& owner, const PickupId& part) override;
    // Parts that arrived (or, without a target, left their source).
    int32_t getMovedCount() const { return movedCount; }

private:
    GameServices* game;
    Character* character;
    std::unique_ptr<ItemContainer> target;
    int32_t movedCount = 0;
    bool storeFlag;
};
