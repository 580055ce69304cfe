/*
 * Moves single units into and out of a person's equipment slots. Both directions work on a copy of
 * the slot and write it back with setItemSlot() once the checks have passed, so a refused call
 * leaves the person as he was.
 */
#include "items/Equip.h"

#include "definitions/CarryItemSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/WeaponSpec.h"
#include "items/ItemSlot.h"
#include "items/ItemSpecification.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"

namespace {

// The slot type of items that take no equipment slot.
const int32_t NO_EQUIP_SLOT = 5;

}  // namespace

bool Equip::accepts(const PickupId& id) {
    return id.getKind() != 2;
}

bool Equip::store(const PickupId& id, bool) {
    Person* person = character ? character->getPerson() : nullptr;
    const int32_t slotType = id.getEquipSlot();
    if (!person || id.getKind() == 2 || slotType == NO_EQUIP_SLOT || slotType < 0)
        return false;
    ItemSlot slot = person->getItemSlot(slotType);
    const ItemSpecification* spec = id.getSpecification();
    const float authority = person->getAuthority();
    bool allow = true;
    // Grenade and carry slots change their kind; weapon slots never do here.
    if ((slotType == 4 || slotType == 2) && slot.index != id.getItemIndex() && spec) {
        allow = false;
        // Another kind may take over the slot if the person's authority gives it a capacity above
        // 0. The count then restarts: with 2 units of the old kind in the slot, storing one of the
        // new kind makes the amount 1.
        if (spec->getCapacityLevels().lookup(authority).value > 0) {
            slot.setIndex(id.getItemIndex());
            slot.amount = 0;
            allow = true;
        }
    }
    if (spec)
        allow = allow && slot.amount < spec->getCapacityLevels().lookup(authority).value;
    if (!allow)
        return false;
    slot.amount += 1;
    person->setItemSlot(slotType, slot);
    return true;
}

bool Equip::takeOut(const PickupId& id, bool consume) {
    Person* person = character ? character->getPerson() : nullptr;
    const int32_t slotType = id.getEquipSlot();
    if (!person || slotType == NO_EQUIP_SLOT || slotType < 0)
        return false;
    ItemSlot slot = person->getItemSlot(slotType);
    if (slot.amount <= 0 || slot.index != id.getItemIndex())
        return false;
    int32_t target = -1;
    if (consume && content) {
        if (id.getKind() == 3) {
            if (const CarryItemSpec* spec = content->getCarryItemSpec(slot.index))
                target = spec->transformTargetIndex;
        } else if (id.getKind() == 0) {
            if (const WeaponSpec* spec = content->getWeaponSpec(slot.index))
                target = spec->transformTargetIndex;
        }
    }
    // A target of -1 means there is nothing to turn into, and one unit goes. From 0 up the slot
    // changes its kind instead, and no unit is subtracted.
    if (target >= 0)
        slot.setIndex(target);
    else
        slot.amount -= 1;
    person->setItemSlot(slotType, slot);
    return true;
}
