#pragma once

#include "items/ItemContainer.h"

#include <string>

class SoldierGroup;
class WeaponRack;

// Sells the equipment that a newly bought item replaces back to the rack.
class AfterEquipStoreOldInWeaponRack : public PickupId::PickupInterface {
public:
    AfterEquipStoreOldInWeaponRack(GameServices* game, WeaponRack& rack) : game(game), rack(rack) {}
    bool pickUpWeapon(PickupId& owner, Weapon* weapon) override;
    bool pickUpGrenade(PickupId& owner, Grenade* grenade) override;
    bool pickUpCarryItem(PickupId& owner, CarryItem* item) override;
    bool pickUpStored(PickupId& owner, const ItemKey& key, int32_t sourceContainer) override;

private:
    GameServices* game;
    WeaponRack& rack;
};

// The shop of a soldier group at an item supply point: it offers what the
// group's definitions enable and have in stock, sells it for the customer's
// RP and buys equipment back at the same price. It keeps no stock count.
class WeaponRack : public ItemContainer {
public:
    // The name is the soldier group whose offer the rack shows; empty, or a
    // group the customer's faction lacks, shows his own group's.
    WeaponRack(GameServices* game, Character* customer, const std::string& name);

    PickupId::PickupInterface* getAfterEquipPolicy() override { return &policy; }
    bool accepts(const PickupId&) override { return true; }
    void takeIntoEquipment(const ItemKey& key) override;
    // The purchase of an item to be equipped. With the rack as the target of
    // the replaced equipment the customer pays the price less what that
    // equipment is worth at once, and the rack's policy then pays nothing
    // for it.
    bool removeForEquip(const ItemKey& key, int32_t oldEquipmentTarget) override;
    // The sale: every store succeeds and pays the item's price.
    bool store(const PickupId& id, bool reserve) override;
    // The purchase: false, and nothing paid, when the item is not offered or
    // the customer cannot afford it.
    bool takeOut(const PickupId& id, bool consume) override;
    // The offer in display order: primary weapons, secondary weapons, slot-0
    // grenades, slot-1 carry items, slot-0 carry items, each cheapest first.
    void listKeys(std::vector<ItemKey>& keys) override;

    bool isAvailable(int32_t kind, int32_t index) const;
    bool isAvailableFor(const PickupId& id) const { return isAvailable(id.getKind(), id.getItemIndex()); }
    // The buy price; a carry item without an equipment slot costs it times
    // the match's RP multiplier.
    float getPrice(const PickupId& id) const;
    // The offer's order within and across its groups.
    static float getSortValue(float base, bool canRespawnWith, bool suppressed, float price);

    // Pays the customer the item's price unless the purchase that replaced
    // it already counted it, and takes the item off him.
    void buyBack(const PickupId& id);

private:
    // The group whose offer the rack shows; none without a person.
    const SoldierGroup* findOfferGroup() const;
    void sell(const PickupId& id, bool pay);

    GameServices* game;
    Character* customer;
    std::string name;
    AfterEquipStoreOldInWeaponRack policy;
    // Set once a purchase charged the price less the replaced equipment.
    bool tradeInCounted = false;
};
