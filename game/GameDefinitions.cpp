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

void Game::readTags(const TiXmlElement* element, std::vector<std::string>& names, std::vector<int32_t>& ids) {
    const size_t first = names.size();
    readTagList(element, names);
    for (size_t i = first; i < names.size(); ++i)
        ids.push_back(getTagId(names[i]));
}

void Game::readInstanceSpec(const TiXmlElement* element, const std::string& className, const std::string& keyName,
                            int32_t& instanceClass, int32_t& index, std::string* key) {
    std::string read;
    readInstanceClass(element, className, keyName, instanceClass, read);
    resolveInstanceKey(instanceClass, read, index);
    if (key)
        *key = read;
    logVerbose("instance type index = " + std::to_string(index));
}

void Game::resolveInstanceKey(int32_t instanceClass, const std::string& key, int32_t& index) {
    if (key.empty())
        return;
    switch (instanceClass) {
    case INSTANCE_PROJECTILE:
        findSpecIndexByKey(key, grenadeSpecs, index);
        break;
    case INSTANCE_SOLDIER:
        // Soldier groups are known by the tag ids of their names.
        index = 0;
        if (hasTag(key))
            index = getTagId(key);
        break;
    case INSTANCE_WEAPON:
        findSpecIndexByKey(key, weaponSpecs, index);
        break;
    case INSTANCE_CARRY_ITEM:
        findSpecIndexByKey(key, carryItemSpecs, index);
        break;
    case INSTANCE_VEHICLE:
        findSpecIndexByKey(key, vehicleSpecs, index);
        break;
    case INSTANCE_VISUAL_ITEM:
        findSpecIndexByKey(key, visualItemSpecs, index);
        break;
    case INSTANCE_CALL:
        findSpecIndexByKey(key, callSpecs, index);
        break;
    default:
        break;
    }
}

namespace {

// Walks the modifiers of the hit kind: the first enabled one that turns the
// state ends the walk; true when that one uses the item up.
bool applyStateModifiers(const std::vector<CharacterStateModifier>& modifiers, int32_t& state) {
    for (const CharacterStateModifier& modifier : modifiers) {
        if (modifier.isEnabled() && modifier.apply(state))
            return modifier.consumesItem();
    }
    return false;
}

}  // namespace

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
    const ItemSlot& carried = person->getItemSlot(4);
    const CarryItemSpec* carriedSpec =
        carried.amount > 0 && carried.index >= 0 ? getCarryItemSpec(carried.index) : nullptr;
    if (carriedSpec && applyStateModifiers(carriedSpec->modifiers.*kind, state) && objectRegistry->getInteraction())
        objectRegistry->getInteraction()->consumeItems(
            character,
            makeStoredItemPickupId(this, ItemKey(3, carried.index), EQUIPMENT, std::string(), Ogre::Vector3::ZERO),
            false);
}
