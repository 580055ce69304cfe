/*
 * A weapon is released from the character's hands only after the container gave the part up, so a
 * failed take-out leaves what is equipped alone.
 */
#include "network/ItemGroupConsume.h"

#include "items/ItemContainer.h"

bool ItemGroupConsume::extract(PickupId&, const PickupId& part) {
    const int32_t sourceKind = part.getSourceContainer();
    // Nothing to use up from no container.
    if (sourceKind == NO_ITEM_CONTAINER)
        return false;
    std::unique_ptr<ItemContainer> source = createItemContainer(sourceKind, game, character, part.getName());
    if (!source || !source->takeOut(part, true))
        return false;
    part.releaseEquippedWeapon(character, game, false, true);
    return true;
}
