#include "game/Game.h"

#include "app/headless/VisualManagerInterface.h"
#include "core/Log.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "items/CarryItem.h"
#include "items/FreeItem.h"
#include "items/Grenade.h"
#include "items/ItemRules.h"
#include "items/ItemSlot.h"
#include "items/PickupId.h"
#include "items/Weapon.h"
#include "network/Interaction.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/World.h"
#include "world/WorldBlock.h"

#include <string>

// Loose items, bullets and vehicles in the world; each comes with its own
// kind of object.

namespace {

// Item names number on across games, so that a name is never reused while
// the program runs.
int32_t freeItemCount = 0;
int32_t weaponObjectCount = 0;

// The reach of a gather that is given a negative range.
const float DEFAULT_GATHER_RANGE = 1.5f;

template <typename T>
void gatherLooseItems(const std::vector<T*>& items, const Ogre::Vector3& point, std::vector<T*>& out, float range,
                      float height) {
    out.clear();
    if (range < 0.0f)
        range = DEFAULT_GATHER_RANGE;
    for (T* item : items) {
        if (item && !item->isExpired() && isWithinReach(point, item->getPosition(), range, height))
            out.push_back(item);
    }
}

// Whether a loose item lies still enough to be picked up.
bool isAtRest(const FreeItem& item) {
    return item.getVelocity().length() <= 0.02f;
}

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
void Game::gatherFreeWeaponsNear(const Ogre::Vector3& point, std::vector<Weapon*>& out, float range,
                                 float height) const {
    gatherLooseItems(weapons, point, out, range, height);
}

void Game::gatherGrenadesNear(const Ogre::Vector3& point, std::vector<Grenade*>& out, float range,
                              float height) const {
    gatherLooseItems(grenades, point, out, range, height);
}

void Game::gatherCarryItemsNear(const Ogre::Vector3& point, std::vector<CarryItem*>& out, float range,
                                float height) const {
    gatherLooseItems(carryItems, point, out, range, height);
}

namespace {

// Three block widths: a block's neighbours and a half block beyond.
float blockGatherRange(const World* world, int32_t columns) {
    return world && columns > 0 ? world->getSize() / float(columns) * 1.5f * 2.0f : 0.0f;
}

}  // namespace

void Game::gatherFreeWeaponsNearBlock(const WorldBlock* block, std::vector<Weapon*>& out) const {
    out.clear();
    if (block)
        gatherFreeWeaponsNear(block->getCenter(), out, blockGatherRange(world.get(), blockColumns), -1.0f);
}

void Game::gatherFreeItemsNearBlock(const WorldBlock* block, std::vector<Grenade*>& out) const {
    out.clear();
    if (block)
        gatherGrenadesNear(block->getCenter(), out, blockGatherRange(world.get(), blockColumns), -1.0f);
}

void Game::gatherCarryItemsNearBlock(const WorldBlock* block, std::vector<CarryItem*>& out) const {
    out.clear();
    if (block)
        gatherCarryItemsNear(block->getCenter(), out, blockGatherRange(world.get(), blockColumns), -1.0f);
}

bool Game::untransformCarryItem(int32_t steps, Character* character) {
    const int32_t CARRY_SLOT = 4;
    const Person* person = character ? character->getPerson() : nullptr;
    if (!person || steps <= 0)
        return false;
    const ItemSlot& slot = person->getItemSlot(CARRY_SLOT);
    if (slot.amount <= 0 || slot.index < 0)
        return false;
    int32_t index = slot.index;
    int32_t target = -1;
    for (int32_t step = 0; step < steps; ++step) {
        // A pass without a definition keeps the index.
        if (const CarryItemSpec* spec = getCarryItemSpec(index)) {
            index = spec->transformedFromIndex;
            if (index < 0)
                break;
            target = index;
        }
    }
    if (target == -1)
        return false;
    if (interaction)
        interaction->transferItems(character,
                                   makeStoredItemPickupId(this, ItemKey(getItemKindOfSlot(CARRY_SLOT), target), 5,
                                                          std::string(), Ogre::Vector3::ZERO),
                                   4, 1, false);
    return true;
}

void Game::collectNearbyItems(Character* character, std::vector<PickupId>& fitting,
                              std::vector<PickupId>& others) {
    const Person* person = character ? character->getPerson() : nullptr;
    if (!person)
        return;
    Game* self = this;
    const std::string name = getLocalPlayerName();
    const Ogre::Vector3 position = character->getPosition();
    const float REACH = 1.5f;
    const float HEIGHT = 3.0f;
    std::vector<Weapon*> nearWeapons;
    std::vector<Grenade*> nearGrenades;
    std::vector<CarryItem*> nearCarryItems;
    gatherFreeWeaponsNear(position, nearWeapons, REACH, HEIGHT);
    gatherGrenadesNear(position, nearGrenades, REACH, HEIGHT);
    gatherCarryItemsNear(position, nearCarryItems, REACH, HEIGHT);
    auto candidate = [&name](const FreeItem& item) {
        return isAtRest(item) && matchesReservation(name, item.getReservedFor());
    };

    // Carried in the slot (4), or taking none (5).
    std::vector<CarryItem*> slotCarryItems;
    for (CarryItem* item : nearCarryItems) {
        if (!candidate(*item))
            continue;
        if (item->getSpec() && item->getSpec()->getSlot() == 1)
            slotCarryItems.push_back(item);
        else
            fitting.push_back(makeCarryItemPickupId(self, item));
    }

    const float authority = person->getAuthority();
    auto file = [&fitting, &others](bool fits, PickupId&& id) {
        (fits ? fitting : others).push_back(std::move(id));
    };
    auto serve = [&](int32_t slotType) {
        const ItemSlot& slot = person->getItemSlot(slotType);
        switch (slotType) {
        case 4:
            for (CarryItem* item : slotCarryItems)
                file(fitsItemSlot(slot.index, item->getSpec()->getIndex(), slot, item->getSpec(), authority),
                     makeCarryItemPickupId(self, item));
            break;
        case 2:
            for (Grenade* grenade : nearGrenades) {
                if (!candidate(*grenade) || grenade->isArmed() || !grenade->getSpec())
                    continue;
                file(fitsItemSlot(slot.index, grenade->getSpec()->getIndex(), slot, grenade->getSpec(), authority),
                     makeGrenadePickupId(self, grenade));
            }
            break;
        default: {
            const Weapon* held = slotType == 0 ? character->getPrimaryWeapon() : character->getSecondaryWeapon();
            for (Weapon* weapon : nearWeapons) {
                const WeaponSpec* spec = weapon->getSpec();
                if (!candidate(*weapon) || !spec || spec->getSlot() != slotType)
                    continue;
                // A slot without a weapon object takes any weapon of its kind.
                const bool fits = !held || fitsItemSlot(held->getSpecIndex(), spec->getIndex(), slot, spec, authority);
                file(fits, makeWeaponPickupId(self, weapon));
            }
            break;
        }
        }
    };
    const int32_t ORDER[] = {4, 2, 1, 0};
    for (int32_t slotType : ORDER)
        if (person->getItemSlot(slotType).amount <= 0)
            serve(slotType);
    for (int32_t slotType : ORDER)
        if (person->getItemSlot(slotType).amount > 0)
            serve(slotType);
}
