/*
 * Puts a picked-up weapon, grenade, carry item or stored item into a character's equipment slots.
 * Grenades and carry items pass through prepareSlot, which checks capacity and clears out another
 * kind, and are then collected as a count; a weapon swaps the object in its slot, or joins the
 * stack there. A stored item is known by kind and index alone, so a stored weapon that does not
 * stack is first spawned as an object and then picked up through a second handler. What a slot
 * gives up goes through disposeOf, one unit at a time. The old state of a slot has to be read
 * before it is cleared, since the later steps depend on it.
 */
#include "network/EquipHandler.h"

#include "app/headless/AuralManagerInterface.h"
#include "core/Log.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "game/facets/GameServices.h"
#include "items/CarryItem.h"
#include "items/DropPlacement.h"
#include "items/Grenade.h"
#include "items/ItemContainer.h"
#include "items/ItemSlot.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"

#include <OgreVector.h>

namespace {

// Slot numbers as the person counts them. Item kinds, further down, are numbered apart: a grenade
// lies in slot 2 but is kind 1, a carry item lies in slot 4 but is kind 3.
const int32_t EQUIP_PRIMARY_SLOT = 0;
const int32_t EQUIP_SECONDARY_SLOT = 1;
const int32_t EQUIP_GRENADE_SLOT = 2;
const int32_t EQUIP_CARRY_SLOT = 4;
const int32_t EQUIP_WEAPON_KIND = 0;
const int32_t EQUIP_GRENADE_KIND = 1;
const int32_t EQUIP_CARRY_ITEM_KIND = 3;
// The slot keys of definitions that fit the grenade and the carry slot.
const int32_t EQUIP_GRENADE_SLOT_KEY = 0;
// Slot keys mean something only within their kind: key 0 fits a grenade here, while a weapon's
// slot 0 makes it a primary.
const int32_t EQUIP_CARRY_SLOT_KEY = 1;
// Sounds of a weapon taken up: the one put down, then the one taken.
const int32_t EQUIP_DROP_SOUND = 34;
const float EQUIP_DROP_SOUND_VOLUME = 0.15f;
const int32_t EQUIP_TAKE_SOUND = 12;
const float EQUIP_TAKE_SOUND_VOLUME = 0.5f;

// Single-use launchers and tools pile up in the secondary slot.
bool equipIsStackableSecondary(const Weapon* secondary, int32_t weaponIndex) {
    // An empty slot or a weapon without a definition does not stack, nor does another weapon of
    // the same class: the index must match too.
    const WeaponSpec* spec = secondary ? secondary->getSpec() : nullptr;
    return spec && spec->getIndex() == weaponIndex && (spec->weaponClass == 3 || spec->weaponClass == 5);
}

// The container a stored part lies in; none for kind 5, which names none.
std::unique_ptr<ItemContainer> equipMakeSourceContainer(int32_t kind, GameServices* game, Character* character,
                                                        const std::string& name) {
    if (kind == NO_ITEM_CONTAINER)
        return nullptr;
    return createItemContainer(kind, game, character, name);
}

// An id for a unit that has no object. Units replaced out of a slot pass NO_ITEM_CONTAINER, as
// they come from a count and not from a container.
PickupId equipMakeStoredId(GameServices* game, const ItemKey& key, int32_t sourceContainer) {
    return makeStoredItemPickupId(game, key, sourceContainer, std::string(), Ogre::Vector3::ZERO);
}

}  // namespace

// The container is made once and kept, because disposeOf asks it for its policy for each replaced
// unit. It may be null, which disposeOf treats as having no policy.
EquipHandler::EquipHandler(GameServices* game, Character* character, int32_t kind, int32_t syncId)
    : game(game),
      character(character),
      kind(kind),
      container(createItemContainer(kind, game, character, std::string())),
      syncId(syncId) {}

// Defined here because the header only forward-declares ItemContainer, and the unique_ptr needs
// the complete type to delete it.
EquipHandler::~EquipHandler() = default;

float EquipHandler::getAuthority() const {
    const Person* person = character ? character->getPerson() : nullptr;
    return person ? person->getAuthority() : 0.0f;
}

void EquipHandler::disposeOf(PickupId& old) {
    PickupId::PickupInterface* policy = container ? container->getAfterEquipPolicy() : nullptr;
    if (policy && old.pickup(*policy))
        return;
    // Refused, or nobody takes replaced equipment: it goes down at the
    // character rather than vanish.
    if (std::unique_ptr<ItemContainer> world = createItemContainer(WORLD_ITEM_CONTAINER, game, character,
                                                                   std::string()))
        world->store(old, false);
}

// The checks come before any change, so an item the person may not carry leaves the slot as it
// was. Example: the slot holds 3 of index 5 and index 7 arrives with capacity 2: three units are
// disposed of, the slot becomes index 7 at amount 0, and the answer is true as 0 < 2. Had it held
// 2 of index 7, nothing would change and the answer would be false.
bool EquipHandler::prepareSlot(const PickupId& id, const ItemSpecification* spec, int32_t slotType,
                               int32_t wantedSlotKey, const char* warning) {
    if (!spec) {
        log(std::string(warning) + std::to_string(id.getItemIndex()));
        return false;
    }
    Person* person = character ? character->getPerson() : nullptr;
    if (!person)
        return false;
    // Capacity depends on the person's authority; at 0 or less the item is not for this person
    // yet.
    const int32_t capacity = spec->getCapacityLevels().lookup(person->getAuthority()).value;
    if (capacity <= 0 || spec->getSlot() != wantedSlotKey)
        return false;
    const int32_t index = id.getItemIndex();
    ItemSlot slot = person->getItemSlot(slotType);
    if (slot.index != index) {
        // A negative index marks a slot without a kind, so there is nothing to give up.
        if (slot.index >= 0) {
            const ItemKey oldKey(getItemKindOfSlot(slotType), slot.index);
            for (int32_t unit = 0; unit < slot.amount; ++unit) {
                PickupId old = equipMakeStoredId(game, oldKey, NO_ITEM_CONTAINER);
                disposeOf(old);
            }
        }
        // The new unit is not counted here: the caller adds it afterwards by collecting the
        // pick-up or taking it from the source container.
        slot.amount = 0;
        slot.setIndex(index);
        person->setItemSlot(slotType, slot);
    }
    return person->getItemSlot(slotType).amount < capacity;
}

bool EquipHandler::prepareCarrySlot(const PickupId& id, const ItemSpecification* spec) {
    return prepareSlot(id, spec, EQUIP_CARRY_SLOT, EQUIP_CARRY_SLOT_KEY, "WARNING, item specification not found for ");
}

bool EquipHandler::prepareGrenadeSlot(const PickupId& id, const ItemSpecification* spec) {
    return prepareSlot(id, spec, EQUIP_GRENADE_SLOT, EQUIP_GRENADE_SLOT_KEY,
                       "WARNING, grenade specification not found for ");
}

// The id passed in is ignored and a fresh one is made from the object. True means that the slot
// was ready; the item leaves the world only if the character really collected it.
bool EquipHandler::pickUpCarryItem(PickupId&, CarryItem* item) {
    if (!item || !character)
        return false;
    if (!prepareCarrySlot(makeCarryItemPickupId(game, item), item->getSpec()))
        return false;
    PickupId taken = makeCarryItemPickupId(game, item);
    if (character->collectPickup(taken))
        taken.removeFromWorld();
    return true;
}

// Works as pickUpCarryItem does, with the grenade slot. The checks for a missing or armed grenade
// come first, so a refusal does not cost the character the grenades already held.
bool EquipHandler::pickUpGrenade(PickupId&, Grenade* grenade) {
    if (!grenade || !character || grenade->isArmed())
        return false;
    if (!prepareGrenadeSlot(makeGrenadePickupId(game, grenade), grenade->getSpec()))
        return false;
    PickupId taken = makeGrenadePickupId(game, grenade);
    if (character->collectPickup(taken))
        taken.removeFromWorld();
    return true;
}

// Refuses a weapon the game does not list. Since an equipped weapon is taken off that list at the
// end, the same object cannot be picked up a second time while it is carried.
bool EquipHandler::pickUpWeapon(PickupId&, Weapon* weapon) {
    Person* person = character ? character->getPerson() : nullptr;
    WeaponSpec* spec = weapon ? weapon->getSpec() : nullptr;
    if (!person || !game || !spec || !game->hasWeapon(weapon) ||
        spec->getCapacityLevels().lookup(person->getAuthority()).value <= 0)
        return false;
    const bool primary = spec->getSlot() == 0;
    // Noted before the slot is cleared: whether the old weapon was in hand decides how it is put
    // down and whether the new one is taken in hand.
    const Weapon* held = character->getCurrentWeapon();
    bool replacedInHand = false;
    ItemSlot remembered;
    Weapon* old = nullptr;
    if (primary) {
        replacedInHand = held && held == character->getPrimaryWeapon();
        remembered = person->getItemSlot(EQUIP_PRIMARY_SLOT);
        old = character->getPrimaryWeapon();
        character->setPrimaryWeapon(nullptr, false);
    } else {
        replacedInHand = held && held == character->getSecondaryWeapon();
        remembered = person->getItemSlot(EQUIP_SECONDARY_SLOT);
        // Stacking returns before the slot is cleared, so the secondary object stays and the new
        // weapon is collected onto it. With no room left, nothing has changed and the weapon stays
        // where it is.
        if ((remembered.amount != 0 || held) &&
            equipIsStackableSecondary(character->getSecondaryWeapon(), spec->getIndex())) {
            if (!character->canTakeAnotherSecondary())
                return false;
            PickupId taken = makeWeaponPickupId(game, weapon);
            if (character->collectPickup(taken))
                taken.removeFromWorld();
            return true;
        }
        old = character->getSecondaryWeapon();
        character->setSecondaryWeapon(nullptr, true);
    }

    // Kept as a flag because the old weapon may be handed on or deleted before the rest of the
    // stack is counted.
    const bool hadObject = old != nullptr;
    // A weapon in hand is still in the world, as only a stowed one is removed from it below. It
    // therefore needs no addToWorld, unlike the stowed weapon of the next branch.
    if (old && replacedInHand) {
        character->setCurrentWeapon(nullptr);
        game->addWeapon(old);
        PickupId oldId = makeWeaponPickupId(game, old);
        disposeOf(oldId);
    } else if (old && remembered.amount != 0) {
        old->addToWorld();
        game->addWeapon(old);
        PickupId oldId = makeWeaponPickupId(game, old);
        disposeOf(oldId);
    } else {
        // Reached with no old weapon, or with an object that was not in hand and whose slot
        // counted 0 units. Such an object stands for no item, so it is deleted and not dropped.
        delete old;
    }
    // The rest of the replaced stack exists only as a count (all of it when
    // the slot had no weapon object).
    if (remembered.index >= 0) {
        const ItemKey oldKey(EQUIP_WEAPON_KIND, remembered.index);
        // The object already disposed of was the first unit. Example: an amount of 3 with an
        // object gives units 1 and 2 here, three in all; without an object, units 0, 1 and 2.
        for (int32_t unit = hadObject ? 1 : 0; unit < remembered.amount; ++unit) {
            PickupId rest = equipMakeStoredId(game, oldKey, NO_ITEM_CONTAINER);
            disposeOf(rest);
        }
    }

    if (primary) {
        character->setPrimaryWeapon(weapon, true);
    } else {
        character->setSecondaryWeapon(weapon, true);
        // The secondary slot carries a count; it starts over at 1 so that the new weapon does not
        // inherit the size of the replaced stack.
        person->setSecondaryWeaponAmount(1);
    }
    // The new weapon goes in hand if it replaces the one held, or if both its slot and the hands
    // were empty. Otherwise it is stowed, which means taking it out of the world.
    if (replacedInHand || (remembered.amount == 0 && !character->getCurrentWeapon())) {
        character->setCurrentWeapon(weapon);
        character->updateWeaponHoldMode();
    } else {
        weapon->removeFromWorld();
    }
    game->removeWeapon(weapon);
    if (Aural::ManagerInterface* aural = game->getAuralManager()) {
        aural->playSoundAt(EQUIP_DROP_SOUND, character->getPosition(), EQUIP_DROP_SOUND_VOLUME);
        aural->playSoundAt(EQUIP_TAKE_SOUND, character->getPosition(), EQUIP_TAKE_SOUND_VOLUME);
    }
    return true;
}

// True does not promise that the item was equipped: a grenade without room, a full secondary stack
// and an unknown kind answer true as well. A carry item without room and a weapon without a
// definition answer false.
bool EquipHandler::pickUpStored(PickupId& owner, const ItemKey& key, int32_t sourceContainer) {
    if (!game || !character)
        return false;
    switch (key.kind) {
    case EQUIP_GRENADE_KIND: {
        // The slot is made ready first and the unit taken from its source after that, so a full
        // slot leaves the unit where it is stored.
        if (prepareGrenadeSlot(equipMakeStoredId(game, key, sourceContainer),
                               game->getContent().getProjectileSpec(key.index))) {
            if (auto source = equipMakeSourceContainer(sourceContainer, game, character, owner.getName()))
                source->takeIntoEquipment(key);
        }
        return true;
    }
    case EQUIP_CARRY_ITEM_KIND: {
        if (!prepareCarrySlot(equipMakeStoredId(game, key, sourceContainer),
                              game->getContent().getCarryItemSpec(key.index)))
            return false;
        if (auto source = equipMakeSourceContainer(sourceContainer, game, character, owner.getName()))
            source->takeIntoEquipment(key);
        return true;
    }
    case EQUIP_WEAPON_KIND: {
        // A matching stack takes the unit as a count, without spawning a weapon. When the stack is
        // full, the unit stays in its source.
        if (equipIsStackableSecondary(character->getSecondaryWeapon(), key.index)) {
            if (character->canTakeAnotherSecondary()) {
                if (auto source = equipMakeSourceContainer(sourceContainer, game, character, owner.getName()))
                    source->takeIntoEquipment(key);
            }
            return true;
        }
        const WeaponSpec* spec = game->getContent().getWeaponSpec(key.index);
        if (!spec) {
            log("WARNING, weapon specification not found for " + std::to_string(key.index));
            return false;
        }
        if (spec->getCapacityLevels().lookup(getAuthority()).value != 0)
            equipStoredWeapon(character, key, sourceContainer, owner.getName());
        return true;
    }
    default:
        return true;
    }
}

void EquipHandler::equipStoredWeapon(Character* target, const ItemKey& key, int32_t sourceContainer,
                                     const std::string& name) {
    if (!target || target->isDead() || !game)
        return;
    std::unique_ptr<ItemContainer> source = equipMakeSourceContainer(sourceContainer, game, target, name);
    // The unit leaves its container before a weapon is spawned, so a unit that cannot be removed
    // is not doubled.
    if (!source || !source->removeForEquip(key, kind))
        return;
    const DropPlacement drop = getCharacterDropPoint(*target);
    // Spawned into the game at the drop point, because pickUpWeapon accepts only a weapon the game
    // lists.
    Weapon* weapon = game->spawnWeapon(key.index, drop.position, Ogre::Vector3::ZERO, std::string(), syncId);
    if (!weapon)
        return;
    const WeaponSpec* spec = weapon->getSpec();
    // A weapon kept in the backpack travels unloaded.
    if (sourceContainer == BACKPACK_ITEM_CONTAINER && spec && spec->weaponClass != 3 && spec->weaponClass != 5) {
        weapon->emptyMagazine();
        target->setReload(true);
    }
    // The target need not be this handler's character, so it gets a handler of its own, of the
    // same kind so that replaced equipment goes to the same place. The sync id is -1 as the weapon
    // has been made already.
    EquipHandler equip(game, target, kind, -1);
    PickupId id = makeWeaponPickupId(game, weapon);
    id.pickup(equip);
}
