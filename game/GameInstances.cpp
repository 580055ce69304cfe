#include "game/Game.h"

#include "core/Log.h"
#include "definitions/DefinitionWords.h"
#include "factions/Faction.h"
#include "items/FreeItem.h"
#include "network/Interaction.h"
#include "soldiers/Character.h"
#include "world/World.h"
#include "world/BlockGrid.h"

#include <OgreMath.h>

#include <algorithm>

// New objects of every instance class put into the battle: by the metagame's
// create_instance, and by deployed items, spawn results and radio calls.

namespace {

// Instances keep this far from the world's edges.
const float WORLD_EDGE_MARGIN = 10.0f;
// A new vehicle stands this far above the ground under it.
const float VEHICLE_GROUND_CLEARANCE = 0.1f;

std::string classText(int32_t instanceClass) { return std::to_string(instanceClass); }

// Whether the index names a definition of the list.
template <typename Spec>
bool isListed(const std::vector<Spec*>& specs, int32_t index) {
    return index >= 0 && size_t(index) < specs.size();
}

}  // namespace

void Game::createInstance(int32_t instanceClass, int32_t index, const Ogre::Vector3& position,
                          const Ogre::Vector3& velocity, const Ogre::Quaternion& orientation, int32_t factionId,
                          Person* person, bool activated, const std::string& key) {
    // Indexes come from content and from the metagame: one that names no
    // definition of its class creates nothing.
    bool known = index >= 0;
    switch (instanceClass) {
    case INSTANCE_PROJECTILE:
        known = isListed(contentTables->getProjectileSpecs(), index);
        break;
    case INSTANCE_WEAPON:
        known = isListed(contentTables->getWeaponSpecs(), index);
        break;
    case INSTANCE_CARRY_ITEM:
        known = isListed(contentTables->getCarryItemSpecs(), index);
        break;
    case INSTANCE_VEHICLE:
        known = isListed(contentTables->getVehicleSpecs(), index);
        break;
    case INSTANCE_CALL:
        known = isListed(contentTables->getCallSpecs(), index);
        break;
    default:
        break;
    }
    if (index == -1 || !known) {
        log("WARNING, creating instance of class " + classText(instanceClass) + ", invalid type " +
            std::to_string(index));
        return;
    }

    Ogre::Vector3 at = position;
    if (blockGrid->getWorld()) {
        const float limit = blockGrid->getWorld()->getSize() - WORLD_EDGE_MARGIN;
        at.x = std::min(std::max(at.x, WORLD_EDGE_MARGIN), limit);
        at.z = std::min(std::max(at.z, WORLD_EDGE_MARGIN), limit);
    }
    auto groundHeight = [this, &at]() {
        return blockGrid->getWorld() ? blockGrid->getGroundHeightWithObject(at, nullptr, nullptr) : 0.0f;
    };
    Interaction* events = objectRegistry->getInteraction();
    if (!events && instanceClass != INSTANCE_VISUAL_ITEM)
        return;

    switch (instanceClass) {
    case INSTANCE_PROJECTILE:
        if (activated)
            events->spawnProjectile(index, at, velocity, person, -1, false);
        else
            events->spawnGrenade(index, at, velocity, false, nullptr, -1, key, false);
        break;
    case INSTANCE_SOLDIER: {
        // The faction and group come from outside: an unknown one must not
        // reach the group lookup, which stops the program.
        const Faction* faction = objectRegistry->getFaction(factionId);
        if (!faction) {
            log("WARNING, creating instance of class " + classText(instanceClass) + ", no faction " +
                std::to_string(factionId));
            break;
        }
        if (faction->getSoldierGroups().count(index) == 0) {
            log("WARNING, creating instance of class " + classText(instanceClass) + ", faction " +
                std::to_string(factionId) + " has no soldier group " + std::to_string(index));
            break;
        }
        events->spawnSoldier(factionId, nullptr, at, index, false);
        break;
    }
    case INSTANCE_WEAPON:
        events->spawnWeapon(index, at, velocity, -1, true, key, false);
        break;
    case INSTANCE_CARRY_ITEM:
        events->spawnCarryItem(index, at, velocity, key, -1, false);
        break;
    case INSTANCE_VEHICLE: {
        at.y = std::max(at.y, groundHeight() + VEHICLE_GROUND_CLEARANCE);
        const bool forPlayer = person && getMachineIdOfPerson(person);
        events->createVehicle(index, at, orientation, factionId, -1, -1, forPlayer, false);
        break;
    }
    case INSTANCE_VISUAL_ITEM:
        if (FreeItem* item = createVisualItem(index)) {
            item->randomizeSpin();
            item->setPosition(at);
            item->setVelocity(velocity);
        }
        break;
    case INSTANCE_CALL:
        at.y = std::max(at.y, groundHeight());
        if (person) {
            if (Character* caller = objectRegistry->findCharacterOfPerson(person))
                events->requestCall(at, index, caller, false);
        } else {
            events->createCall(at, index, factionId, false);
        }
        break;
    default:
        log("WARNING, sorry, instance class " + classText(instanceClass) + " not yet bound");
        break;
    }
}
