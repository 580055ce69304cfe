#include "game/Game.h"

#include "app/headless/VisualManagerInterface.h"
#include "core/Log.h"
#include "definitions/WeaponSpec.h"
#include "items/FreeItem.h"
#include "items/Weapon.h"

#include <string>

// Loose items, bullets and vehicles in the world; each comes with its own
// kind of object.

namespace {

// Item names number on across games, so that a name is never reused while
// the program runs.
int32_t freeItemCount = 0;
int32_t weaponObjectCount = 0;

}  // namespace

FreeItem* Game::createFreeItemObject(const std::string& modelName, const std::string& texture) {
    FreeItem* item = new FreeItem();
    item->setup("FreeItem" + std::to_string(++freeItemCount), this);
    if (visualManager)
        item->setVisualObject(visualManager->createItemVisual(item, modelName, texture));
    return item;
}

Weapon* Game::createWeapon(int32_t weaponIndex, int32_t syncUid) {
    if (slaveMode && syncUid < 0) {
        log("ERROR: creating weapon in slavemode, not giving syncuid");
        fatalError();
    }
    WeaponSpec* spec = getWeaponSpec(weaponIndex);
    if (!spec) {
        log("ERROR: creating weapon of index " + std::to_string(weaponIndex) + ", no such weapon");
        return nullptr;
    }
    Weapon* weapon = new Weapon();
    weapon->setup("Weapon" + std::to_string(++weaponObjectCount), this);
    if (visualManager)
        weapon->setVisualObject(visualManager->createItemVisual(weapon, spec->meshName, spec->textureName));
    weapon->setId(syncUid);
    weapon->setSpec(spec);
    weapon->reload();
    return weapon;
}

void Game::updateItems(float) {}
void Game::updateBullets(float) {}
