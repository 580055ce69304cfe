#pragma once

#include "items/PickupId.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Character;
class GameServices;

// One of the places that hold items for a character. Containers hold no items
// of their own: they are made for one operation and act on the character's
// person, the world and the game. The item transfers move items only
// through this interface.
class ItemContainer {
public:
    virtual ~ItemContainer() = default;

    // What disposes of the equipment a newly equipped item pushes out; none
    // when the container has no such policy. Owned by the container.
    virtual PickupId::PickupInterface* getAfterEquipPolicy() = 0;
    // Whether the container can take this id at all.
    virtual bool accepts(const PickupId& id) = 0;
    // After the character equipped an item given by key: one unit of it
    // moves from here into his matching slot.
    virtual void takeIntoEquipment(const ItemKey& key) = 0;
    // Gives up one item of the key so that it can be equipped; the target
    // is the container kind that takes the replaced equipment.
    virtual bool removeForEquip(const ItemKey& key, int32_t oldEquipmentTarget) = 0;
    // Puts the items of the id into the container.
    virtual bool store(const PickupId& id, bool reserve) = 0;
    // Removes the items of the id from the container.
    virtual bool takeOut(const PickupId& id, bool consume) = 0;
    // Appends the keys of what the container offers or holds.
    virtual void listKeys(std::vector<ItemKey>& keys) = 0;
};

// The container kinds.
enum ItemContainerKind : int32_t {
    WORLD_ITEM_CONTAINER = 0,
    WEAPON_RACK_CONTAINER = 1,
    BACKPACK_ITEM_CONTAINER = 2,
    STASH_ITEM_CONTAINER = 3,
    EQUIP_ITEM_CONTAINER = 4,
    NO_ITEM_CONTAINER = 5
};

// Kind 0 world, 1 weapon rack, 2 backpack, 3 stash, 4 equipment. The name is
// the soldier group whose offer a weapon rack shows (empty: the character's
// own). Other kinds give none with a warning.
std::unique_ptr<ItemContainer> createItemContainer(int32_t kind, GameServices* game, Character* character,
                                                   const std::string& name);
