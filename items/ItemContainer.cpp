/*
 * Turns a container kind into a new container that the caller owns, working on the given
 * character.
 */
#include "items/ItemContainer.h"

#include "core/Log.h"
#include "game/facets/GameServices.h"
#include "items/Equip.h"
#include "items/ItemListContainer.h"
#include "items/WeaponRack.h"
#include "items/WorldItemContainer.h"

std::unique_ptr<ItemContainer> createItemContainer(int32_t kind, GameServices* game, Character* character,
                                                   const std::string& name) {
    switch (kind) {
    case WORLD_ITEM_CONTAINER:
        return std::make_unique<WorldItemContainer>(game, character);
    case WEAPON_RACK_CONTAINER:
        return std::make_unique<WeaponRack>(game, character, name);
    case BACKPACK_ITEM_CONTAINER:
        return std::make_unique<Backpack>(game, character);
    case STASH_ITEM_CONTAINER:
        return std::make_unique<Stash>(game, character);
    case EQUIP_ITEM_CONTAINER:
        // Equipment takes the game's content instead of the game, so a missing game is passed on
        // as null here and not dereferenced.
        return std::make_unique<Equip>(game ? &game->getContent() : nullptr, character);
    case NO_ITEM_CONTAINER:
        // Kind 5 is a known value but names no place, so it ends in null like an unknown 9;
        // callers must test the result.
        log("WARNING, invalid old equipment drop target " + std::to_string(kind));
        return nullptr;
    default:
        log("WARNING, unhandled old equipment drop target " + std::to_string(kind));
        return nullptr;
    }
}
