#include "items/ItemContainer.h"

#include "core/Log.h"

std::unique_ptr<ItemContainer> createItemContainer(int32_t kind, Game* game, Character* character,
                                                   const std::string& name) {
    (void)game;
    (void)character;
    (void)name;
    switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
        // The container classes of these kinds are not part of the build yet.
        return nullptr;
    case 5:
        log("WARNING, invalid old equipment drop target " + std::to_string(kind));
        return nullptr;
    default:
        log("WARNING, unhandled old equipment drop target " + std::to_string(kind));
        return nullptr;
    }
}
