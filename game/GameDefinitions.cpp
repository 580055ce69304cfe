/*
 * Lets the state modifiers of a character's current weapon, and then those of his carried item,
 * change the outcome of a hit, and has the items that pay for the change used up. Both steps work
 * on the same state value, so the carried item sees what the weapon left behind. Consumption goes
 * through the registry's interaction object; without one the state still changes, but nothing is
 * used up.
 */
#include "game/Game.h"

#include "config/VisualItemSpec.h"
#include "core/Log.h"
#include "definitions/BulletSpec.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/DefinitionWords.h"
#include "definitions/ElementReaders.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/LoaderHelpers.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "items/CallSpec.h"
#include "items/ItemSlot.h"
#include "items/PickupId.h"
#include "items/Weapon.h"
#include "network/Interaction.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"

namespace {

// Walks the modifiers of the hit kind: the first enabled one that turns the
// state ends the walk; true when that one uses the item up.
bool applyStateModifiers(const std::vector<CharacterStateModifier>& modifiers, int32_t& state) {
    for (const CharacterStateModifier& modifier : modifiers) {
        if (modifier.isEnabled() && modifier.apply(state))
            return modifier.consumesItem();
    }
    // False only says that nothing is to be used up; a modifier may still have changed the state.
    return false;
}

}  // namespace

// The member pointer picks the modifier list to read from both specs, so blasts and stabs share
// this routine.
void Game::consumeModifierItems(Character* character, int32_t weaponFlag,
                                std::vector<CharacterStateModifier> ItemModifiers::*kind, int32_t& state) {
    if (!character || !kind)
        return;
    const int32_t EQUIPMENT = 4;
    // The weapon counts only when the hit struck one of its shields.
    const Weapon* weapon = weaponFlag >= 0 ? character->getCurrentWeapon() : nullptr;
    if (const WeaponSpec* spec = weapon ? weapon->getSpec() : nullptr) {
        if (applyStateModifiers(spec->modifiers.*kind, state) && objectRegistry->getInteraction())
            objectRegistry->getInteraction()->consumeItems(
                character,
                makeStoredItemPickupId(this, ItemKey(0, spec->getIndex()), EQUIPMENT, std::string(),
                                       Ogre::Vector3::ZERO),
                false);
    }
    const Person* person = character->getPerson();
    if (!person)
        return;
    // An index alone does not protect: with an amount of 0 the spec stays null and the state
    // remains as the weapon made it.
    const ItemSlot& carried = person->getItemSlot(4);
    const CarryItemSpec* carriedSpec =
        carried.amount > 0 && carried.index >= 0 ? contentTables->getCarryItemSpec(carried.index) : nullptr;
    if (carriedSpec && applyStateModifiers(carriedSpec->modifiers.*kind, state) && objectRegistry->getInteraction())
        objectRegistry->getInteraction()->consumeItems(
            character,
            makeStoredItemPickupId(this, ItemKey(3, carried.index), EQUIPMENT, std::string(), Ogre::Vector3::ZERO),
            false);
}
