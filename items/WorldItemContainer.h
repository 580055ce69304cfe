#pragma once

#include "items/ItemContainer.h"

// Puts replaced equipment down in front of the character.
class AfterEquipDropOld : public PickupId::PickupInterface {
public:
    AfterEquipDropOld(GameServices* game, Character* character) : game(game), character(character) {}
    bool pickUpWeapon(PickupId& owner, Weapon* weapon) override;
    bool pickUpGrenade(PickupId& owner, Grenade* grenade) override;
    bool pickUpCarryItem(PickupId& owner, CarryItem* item) override;
    bool pickUpStored(PickupId& owner, const ItemKey& key, int32_t sourceContainer) override;

private:
    GameServices* game;
    Character* character;
};

// The world around the character: loose items are taken out by expiring
// them and stored by putting them down in front of him.
class WorldItemContainer : public ItemContainer {
public:
    WorldItemContainer(GameServices* game, Character* character)
        : game(game), character(character), policy(game, character) {}
    PickupId::PickupInterface* getAfterEquipPolicy() override { return &policy; }
    bool accepts(const PickupId& id) override;
    void takeIntoEquipment(const ItemKey& key) override;
    bool removeForEquip(const ItemKey& key, int32_t oldEquipmentTarget) override;
    bool store(const PickupId& id, bool reserve) override;
    bool takeOut(const PickupId& id, bool consume) override;
    void listKeys(std::vector<ItemKey>&) override {}

private:
    GameServices* game;
    Character* character;
    AfterEquipDropOld policy;
};

// Tells the metagame, when there is one, that the character put the item
// into a container of the kind.
void reportItemDrop(GameServices* game, const Character* character, const PickupId& id, int32_t targetContainer);
