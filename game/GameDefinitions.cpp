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

void Game::createExplosion(int32_t projectileKind, int32_t projectileIndex, const Ogre::Vector3& position,
                           Person* person) {
    const ProjectileSpec* spec = nullptr;
    if (projectileKind == 0) {
        if (const BulletSpec* bullet = getBulletSpec(projectileIndex))
            spec = &bullet->projectile;
    } else if (projectileKind == 1) {
        if (const GrenadeSpec* grenade = getProjectileSpec(projectileIndex))
            spec = &grenade->projectile;
    }
    if (!spec) {
        log("create explosion, no specification found for " + std::to_string(projectileKind) + " and " +
            std::to_string(projectileIndex) + ", cancelling");
        return;
    }
    // The blast itself (characters, vehicles, static objects around the
    // position) comes with the explosion code.
    (void)position;
    (void)person;
}

void Game::consumeModifierItems(Character*, int32_t, std::vector<CharacterStateModifier> ItemModifiers::*, int32_t&) {
    // Item definitions carry no modifiers yet: the state stays as it is.
}
