#pragma once

#include "items/PickupId.h"

#include <cstdint>
#include <memory>
#include <string>

class Character;
class CarryItem;
class GameServices;
class Grenade;
class ItemContainer;
class ItemSpecification;
class Weapon;

// Puts each picked weapon, grenade, carry item or stored item into the
// character's equipment. What a pick-up replaces goes to the after-equip
// policy of the container of the handler's kind, or is dropped at the
// character when that container has none or refuses it: nothing is lost.
class EquipHandler : public PickupId::PickupInterface {
public:
    // The kind is the container that takes replaced equipment (0 world,
    // 1 weapon rack, 2 backpack, 3 stash, 4 equipment, 5 none); the sync id
    // names a weapon made from a stored item (-1: the next free one).
    EquipHandler(GameServices* game, Character* character, int32_t kind, int32_t syncId);
    ~EquipHandler() override;
    EquipHandler(const EquipHandler&) = delete;
    EquipHandler& operator=(const EquipHandler&) = delete;

    bool pickUpWeapon(PickupId& owner, Weapon* weapon) override;
    // An armed grenade is refused.
    bool pickUpGrenade(PickupId& owner, Grenade* grenade) override;
    bool pickUpCarryItem(PickupId& owner, CarryItem* item) override;
    bool pickUpStored(PickupId& owner, const ItemKey& key, int32_t sourceContainer) override;

    // Makes the carry slot (grenade slot) ready for the item: a slot of
    // another kind gives up what it holds and takes the new kind at amount
    // 0. Answers whether the slot has room for one more.
    bool prepareCarrySlot(const PickupId& id, const ItemSpecification* spec);
    bool prepareGrenadeSlot(const PickupId& id, const ItemSpecification* spec);
    // Takes one weapon of the key out of the source container and equips a
    // new weapon of it.
    void equipStoredWeapon(Character* character, const ItemKey& key, int32_t sourceContainer,
                           const std::string& name);

private:
    bool prepareSlot(const PickupId& id, const ItemSpecification* spec, int32_t slotType, int32_t wantedSlotKey,
                     const char* warning);
    // Offers the replaced item to the policy; refused, it drops at the
    // character.
    void disposeOf(PickupId& old);
    float getAuthority() const;

    GameServices* game;
    Character* character;
    int32_t kind;
    std::unique_ptr<ItemContainer> container;
    int32_t syncId;
};
