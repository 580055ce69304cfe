/*
 * Moves items between a character and the world around him. Storing first tries to release the
 * equipped item and otherwise spawns the item at the character's drop point; taking out removes a
 * loose item from the world. AfterEquipDropOld does the same for equipment that a new item has
 * replaced, placing an existing weapon directly and spawning stored items through the interaction.
 * Without a character nothing is put down.
 */
#include "items/WorldItemContainer.h"

#include "app/headless/AuralManagerInterface.h"
#include "core/Log.h"
#include "game/facets/GameServices.h"
#include "game/facets/MetaGameEvents.h"
#include "items/ControllingPlayerName.h"
#include "items/DropPlacement.h"
#include "items/Weapon.h"
#include "network/Interaction.h"
#include "soldiers/Character.h"
#include "world/ObjectRegistry.h"

namespace {

// Radio calls are never held by a container.
const int32_t CALL_KIND = 2;
// The sound of an item put down.
const int32_t DROP_SOUND = 34;

}  // namespace

void reportItemDrop(GameServices* game, const Character* character, const PickupId& id, int32_t targetContainer) {
    if (MetaGameEvents* metaGame = game ? game->getMetaGameInterface() : nullptr)
        metaGame->sendItemDropEvent(character, id, targetContainer);
}

// Moves the existing weapon object to the drop point rather than spawning another, so it keeps its
// own state.
bool AfterEquipDropOld::pickUpWeapon(PickupId&, Weapon* weapon) {
    if (weapon && character) {
        const DropPlacement drop = getCharacterDropPoint(*character);
        placeDroppedItem(*weapon, drop.position, drop.velocity);
    }
    return true;
}

bool AfterEquipDropOld::pickUpGrenade(PickupId&, Grenade*) {
    return true;
}

bool AfterEquipDropOld::pickUpCarryItem(PickupId&, CarryItem*) {
    return false;
}

// Kinds other than 0, 1 and 3 spawn nothing, but the sound still plays and the result is true. The
// same holds when there is no interaction.
bool AfterEquipDropOld::pickUpStored(PickupId&, const ItemKey& key, int32_t) {
    if (!game || !character)
        return true;
    const DropPlacement drop = getCharacterDropPoint(*character);
    if (Interaction* interaction = game->getRegistry().getInteraction()) {
        switch (key.kind) {
        case 0:
            interaction->spawnWeapon(key.index, drop.position, drop.velocity, -1, true, std::string(), false);
            break;
        case 1:
            interaction->spawnGrenade(key.index, drop.position, drop.velocity, false, nullptr, -1, std::string(),
                                      false);
            break;
        case 3:
            interaction->spawnCarryItem(key.index, drop.position, drop.velocity, std::string(), -1, false);
            break;
        default:
            break;
        }
    }
    if (Aural::ManagerInterface* aural = game->getAuralManager())
        aural->playSoundAt(DROP_SOUND, character->getPosition(), 0.15f, -1.0f);
    return true;
}

bool WorldItemContainer::accepts(const PickupId& id) {
    return id.getKind() != CALL_KIND;
}

// A key names a kind and an index, not one particular loose object, so there is nothing definite
// to pick up.
void WorldItemContainer::takeIntoEquipment(const ItemKey&) {
    log("trying to pickup collectable item from world, but it's not instanced, doesn't make sense");
}

bool WorldItemContainer::removeForEquip(const ItemKey&, int32_t) {
    log("trying to drop weapon from world to equip it, doesn't make sense");
    return false;
}

bool WorldItemContainer::store(const PickupId& id, bool reserve) {
    if (id.getKind() == CALL_KIND || !character)
        return false;
    // The order matters: an item is spawned only when the release returns false, otherwise the
    // character's item would appear twice.
    if (!id.releaseEquippedWeapon(character, game, true, false)) {
        // Stored parts appear as new loose items; instanced ones stay.
        const DropPlacement drop = getCharacterDropPoint(*character);
        // The spawn works on a copy because the id is const; the report below gets the caller's
        // id.
        PickupId spawned(id);
        spawned.spawnInWorld(drop.position, drop.velocity,
                             reserve ? getControllingPlayerName(character) : std::string());
    }
    reportItemDrop(game, character, id, WORLD_ITEM_CONTAINER);
    return true;
}

bool WorldItemContainer::takeOut(const PickupId& id, bool) {
    // Ids from other containers are refused before anything in the world is touched.
    if (id.getSourceContainer() != WORLD_ITEM_CONTAINER)
        return false;
    PickupId removed(id);
    return removed.removeFromWorld();
}
