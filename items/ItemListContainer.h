#pragma once

#include "items/ItemContainer.h"

class ItemList;

// Stores replaced equipment in one of the character's item lists.
class AfterEquipStoreOldInItemList : public PickupId::PickupInterface {
public:
    AfterEquipStoreOldInItemList(GameServices* game, Character* character, int32_t listKind)
        : game(game), character(character), listKind(listKind) {}
    // A weapon goes into the list first and is expired only when it went
    // in: a full list answers false with the weapon intact.
    bool pickUpWeapon(PickupId& owner, Weapon* weapon) override;
    bool pickUpGrenade(PickupId& owner, Grenade* grenade) override;
    bool pickUpCarryItem(PickupId& owner, CarryItem* item) override;
    bool pickUpStored(PickupId& owner, const ItemKey& key, int32_t sourceContainer) override;

private:
    GameServices* game;
    Character* character;
    int32_t listKind;
};

class AfterEquipStoreOldInBackpack : public AfterEquipStoreOldInItemList {
public:
    AfterEquipStoreOldInBackpack(GameServices* game, Character* character)
        : AfterEquipStoreOldInItemList(game, character, BACKPACK_ITEM_CONTAINER) {}
};

class AfterEquipStoreOldInStash : public AfterEquipStoreOldInItemList {
public:
    AfterEquipStoreOldInStash(GameServices* game, Character* character)
        : AfterEquipStoreOldInItemList(game, character, STASH_ITEM_CONTAINER) {}
};

// A container over one of the person's item lists: his backpack or his
// stash, kept as item keys.
class ItemListContainer : public ItemContainer {
public:
    bool accepts(const PickupId& id) override;
    void takeIntoEquipment(const ItemKey& key) override;
    bool removeForEquip(const ItemKey& key, int32_t oldEquipmentTarget) override;
    bool store(const PickupId& id, bool reserve) override;
    bool takeOut(const PickupId& id, bool consume) override;
    // The list's keys go before those the given list holds.
    void listKeys(std::vector<ItemKey>& keys) override;

protected:
    ItemListContainer(GameServices* game, Character* character, int32_t kind)
        : game(game), character(character), kind(kind) {}

private:
    GameServices* game;
    Character* character;
    int32_t kind;
};

class Backpack : public ItemListContainer {
public:
    Backpack(GameServices* game, Character* character)
        : ItemListContainer(game, character, BACKPACK_ITEM_CONTAINER), policy(game, character) {}
    PickupId::PickupInterface* getAfterEquipPolicy() override { return &policy; }

private:
    AfterEquipStoreOldInBackpack policy;
};

class Stash : public ItemListContainer {
public:
    Stash(GameServices* game, Character* character)
        : ItemListContainer(game, character, STASH_ITEM_CONTAINER), policy(game, character) {}
    PickupId::PickupInterface* getAfterEquipPolicy() override { return &policy; }

private:
    AfterEquipStoreOldInStash policy;
};
