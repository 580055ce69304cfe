#include "items/Placement.h"

#include "items/ItemContainer.h"

Placement::Placement()
    : position(512.0f, 0.0f, 512.0f), orientation(Ogre::Quaternion::IDENTITY), kind(1) {}

std::string containerName(const Placement& placement) { return placement.kind == 1 ? "armory" : "stash"; }

void listPlacementItems(const Placement& placement, Character* character, GameServices* game,
                        std::vector<ItemKey>& items) {
    std::unique_ptr<ItemContainer> container =
        createItemContainer(placement.kind, game, character, placement.soldierGroup);
    // A kind read from content that names no container offers nothing; the
    // factory has already warned about it.
    if (container)
        container->listKeys(items);
}
