/*
 * Moves item keys in and out of a character's backpack or stash. Each operation looks the list up
 * again through the character's person, so without a person it fails or does nothing. The
 * containers serve transfers, while the policy classes put replaced equipment into the list of
 * their kind.
 */
#include "items/ItemListContainer.h"

#include "items/Weapon.h"
#include "items/WorldItemContainer.h"
#include "soldiers/Character.h"
#include "soldiers/ItemList.h"
#include "soldiers/Person.h"

#include <OgreVector.h>

namespace {

// The person's backpack or stash; none without a person.
ItemList* personItemList(Character* character, int32_t kind) {
    Person* person = character ? character->getPerson() : nullptr;
    if (!person)
        return nullptr;
    // Any kind other than the stash falls to the backpack.
    return kind == STASH_ITEM_CONTAINER ? &person->getStash() : &person->getBackpack();
}

}  // namespace

bool AfterEquipStoreOldInItemList::pickUpWeapon(PickupId&, Weapon* weapon) {
    ItemList* list = personItemList(character, listKind);
    if (!list || !weapon)
        return false;
    if (!list->add(ItemKey(0, weapon->getSpecIndex())))
        return false;
    weapon->expireNow();
    return true;
}

bool AfterEquipStoreOldInItemList::pickUpGrenade(PickupId&, Grenade*) {
    return true;
}

bool AfterEquipStoreOldInItemList::pickUpCarryItem(PickupId&, CarryItem*) {
    return false;
}

bool AfterEquipStoreOldInItemList::pickUpStored(PickupId&, const ItemKey& key, int32_t) {
    ItemList* list = personItemList(character, listKind);
    return list && list->add(key);
}

bool ItemListContainer::accepts(const PickupId& id) {
    return id.getKind() != 2;
}

void ItemListContainer::takeIntoEquipment(const ItemKey& key) {
    // The key must leave the list before the pickup is made: if removal fails nothing is equipped,
    // so no item is gained without one being given up. The target passed here has no effect, as
    // removeForEquip ignores it.
    if (!character || !removeForEquip(key, NO_ITEM_CONTAINER))
        return;
    character->collectPickup(makeStoredItemPickupId(game, key, kind, std::string(), Ogre::Vector3::ZERO));
}

bool ItemListContainer::removeForEquip(const ItemKey& key, int32_t) {
    ItemList* list = personItemList(character, kind);
    return list && list->remove(key);
}

bool ItemListContainer::store(const PickupId& id, bool) {
    ItemList* list = personItemList(character, kind);
    // Radio calls, kind 2, are turned away before the release below, so a refused id of that kind
    // changes nothing.
    if (!list || id.getKind() == 2)
        return false;
    const bool added = list->add(ItemKey(id.getKind(), id.getItemIndex()));
    // A weapon from the hands leaves them either way; the transfer puts a
    // refused item into the world instead.
    id.releaseEquippedWeapon(character, game, false, false);
    if (added)
        reportItemDrop(game, character, id, kind);
    return added;
}

bool ItemListContainer::takeOut(const PickupId& id, bool) {
    ItemList* list = personItemList(character, kind);
    return list && list->remove(ItemKey(id.getKind(), id.getItemIndex()));
}

void ItemListContainer::listKeys(std::vector<ItemKey>& keys) {
    // Inserting at the front means keys holding A and a list of B and C give B, C, A.
    if (const ItemList* list = personItemList(character, kind))
        keys.insert(keys.begin(), list->getItems().begin(), list->getItems().end());
}
