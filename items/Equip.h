#pragma once

#include "items/ItemContainer.h"

class ContentTables;

// The character's equipment slots as a container: one unit at a time goes
// into or out of the slot the item fits.
class Equip : public ItemContainer {
public:
    Equip(const ContentTables* content, Character* character) : content(content), character(character) {}
    PickupId::PickupInterface* getAfterEquipPolicy() override { return nullptr; }
    bool accepts(const PickupId& id) override;
    void takeIntoEquipment(const ItemKey&) override {}
    bool removeForEquip(const ItemKey&, int32_t) override { return false; }
    // False when nothing was stored (the slot is at capacity, or the person
    // may not carry another kind there), so that the transfer drops the item
    // instead of losing it.
    bool store(const PickupId& id, bool reserve) override;
    // Consuming an item that transforms turns the slot into the new kind.
    bool takeOut(const PickupId& id, bool consume) override;
    void listKeys(std::vector<ItemKey>&) override {}

private:
    const ContentTables* content;
    Character* character;
};
