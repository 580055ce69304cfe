/*
 * Moves parts one by one, each call of extract first asking the target, then emptying the source,
 * then storing. The target container is made once and shared by the calls, while a source is made
 * for each part.
 */
#include "network/ItemGroupTransfer.h"

#include "items/ItemContainer.h"

#include <OgreVector.h>

ItemGroupTransfer::ItemGroupTransfer(GameServices* game, Character* character, int32_t targetKind, bool storeFlag)
    : game(game),
      character(character),
      target(targetKind == NO_ITEM_CONTAINER ? nullptr
                                             : createItemContainer(targetKind, game, character, std::string())),
      storeFlag(storeFlag) {}

ItemGroupTransfer::~ItemGroupTransfer() = default;

bool ItemGroupTransfer::extract(PickupId&, const PickupId& part) {
    // Asked before the source is touched, so a part refused here stays where it lies.
    if (target && !target->accepts(part))
        return false;
    const int32_t sourceKind = part.getSourceContainer();
    // Parts from no container are made by the server's own callers only.
    if (sourceKind != NO_ITEM_CONTAINER) {
        std::unique_ptr<ItemContainer> source = createItemContainer(sourceKind, game, character, part.getName());
        if (!source || !source->takeOut(part, false))
            return false;
    }
    // Without a target, leaving the source is the whole move and counts as one.
    if (!target) {
        ++movedCount;
        return true;
    }
    if (target->store(part, storeFlag)) {
        ++movedCount;
        return true;
    }
    // The part has left its source: it goes down at the character.
    const PickupId dropped = makeStoredItemPickupId(game, ItemKey(part.getKind(), part.getItemIndex()),
                                                    NO_ITEM_CONTAINER, std::string(), Ogre::Vector3::ZERO);
    if (std::unique_ptr<ItemContainer> world = createItemContainer(WORLD_ITEM_CONTAINER, game, character,
                                                                   std::string()))
        world->store(dropped, storeFlag);
    // The dropped part is reported as failed and not counted, since it did not reach the target.
    return false;
}
