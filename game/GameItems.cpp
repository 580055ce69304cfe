/*
 * Makes, ages, collides and removes the loose items of the battle: weapons, grenades, carry items
 * and visual debris. For the first three, a create step builds the object and a spawn step lists
 * it in the object registry and puts it into the world. updateItems() then goes through the
 * registry's lists, deletes what has expired and hands the rest to collideItem(), which tests each
 * item against its surroundings and the ground. launchProjectile() sends a fired shot down the
 * same path, as an armed grenade. The remaining functions look loose items up near a block or a
 * character and sort them for picking up.
 */
#include "game/Game.h"

#include "app/headless/AuralManagerInterface.h"
#include "app/headless/VisualEffectSystemInterface.h"
#include "app/headless/VisualManagerInterface.h"
#include "config/VisualItemSpec.h"
#include "core/Log.h"
#include "core/RandomGenerator.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "items/CarryItem.h"
#include "items/FreeItem.h"
#include "items/Grenade.h"
#include "items/ItemRules.h"
#include "items/ItemSlot.h"
#include "items/PickupId.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "network/Interaction.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/FreeItemWorldCollisionHandler.h"
#include "world/SurfaceRegistry.h"
#include "world/World.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <OgreMatrix4.h>

#include <algorithm>
#include <string>

// Loose items, bullets and vehicles in the world; each comes with its own
// kind of object.

namespace {

// Item names number on across games, so that a name is never reused while
// the program runs.
int32_t freeItemCount = 0;
// Each kind has its own count; the word before the number, as in Weapon7 and Grenade7, keeps the
// names apart.
int32_t weaponObjectCount = 0;
int32_t grenadeObjectCount = 0;
int32_t carryItemObjectCount = 0;

// Slower than this per step an item skips the statics and the ground.
const float RESTING_ITEM_SPEED = 0.003f;
// A ground impact weaker than this is neither shown nor heard.
const float HEARD_IMPACT = 0.015f;
// The surface's step sound, quieter, is the impact sound.
const float IMPACT_SOUND_VOLUME = 0.7f;

// Whether a loose item lies still enough to be picked up.
bool isAtRest(const FreeItem& item) {
    // This limit lies above RESTING_ITEM_SPEED: an item creeping at 0.01 can be picked up although
    // it still collides with statics and the ground.
    return item.getVelocity().length() <= 0.02f;
}

}  // namespace

// The object is neither listed nor in the world yet, and the caller owns it. Without a visual
// manager it simply has no visual.
FreeItem* Game::createFreeItemObject(const std::string& modelName, const std::string& texture) {
    FreeItem* item = new FreeItem();
    item->setup("FreeItem" + std::to_string(++freeItemCount), this);
    if (visualManager)
        item->setVisualObject(visualManager->createItemVisual(item, modelName, texture));
    return item;
}

// The caller owns the result, which is not yet listed or in the world. An index without a
// definition gives null.
Weapon* Game::createWeapon(int32_t weaponIndex, int32_t syncUid) {
    // In slave mode a weapon must come with the id it is known by elsewhere; making one without it
    // is a fatal error, not a null result.
    if (slaveMode && syncUid < 0) {
        log("ERROR: creating weapon in slavemode, not giving syncuid");
        fatalError();
    }
    WeaponSpec* spec = contentTables->getWeaponSpec(weaponIndex);
    if (!spec) {
        log("ERROR: creating weapon of index " + std::to_string(weaponIndex) + ", no such weapon");
        return nullptr;
    }
    Weapon* weapon = new Weapon(objectRegistry->getIds().weapons);
    weapon->setup("Weapon" + std::to_string(++weaponObjectCount), this);
    if (visualManager)
        weapon->setVisualObject(visualManager->createItemVisual(weapon, spec->meshName, spec->textureName));
    weapon->setId(syncUid);
    weapon->setSpec(spec);
    weapon->reload();
    return weapon;
}

Grenade* Game::createGrenade(GrenadeSpec* spec) {
    if (!spec) {
        // Indexes reach here from content, saves and replayed events: the
        // caller creates nothing.
        log("ERROR, invalid grenade specification");
        return nullptr;
    }
    Grenade* grenade = new Grenade(objectRegistry->getIds().grenades);
    grenade->setup("Grenade" + std::to_string(++grenadeObjectCount), this);
    // The spec must be set before the visual is made: createGrenadeVisual() is given only the
    // grenade, while the other kinds pass their model and texture along.
    grenade->setSpec(spec);
    if (visualManager)
        grenade->setVisualObject(visualManager->createGrenadeVisual(grenade));
    return grenade;
}

// As with createGrenade(), a null spec is logged and gives null, so an index that was looked up
// without success can be passed straight in.
CarryItem* Game::createCarryItem(CarryItemSpec* spec) {
    if (!spec) {
        log("ERROR, invalid item specification");
        return nullptr;
    }
    CarryItem* item = new CarryItem(objectRegistry->getIds().carryItems);
    item->setup("CarryItem" + std::to_string(++carryItemObjectCount), this);
    item->setSpec(spec);
    if (visualManager)
        item->setVisualObject(visualManager->createItemVisual(item, spec->model, spec->texture));
    return item;
}

// Unlike the other create functions, this one also lists the item and adds it to the world. The
// registry's list holds it from then on and updateItems() deletes it, so the caller must not.
// Position and velocity are left to the caller. An unknown index gives null without a log line.
FreeItem* Game::createVisualItem(int32_t visualItemIndex) {
    const VisualItemSpec* spec = contentTables->getVisualItem(visualItemIndex);
    if (!spec)
        return nullptr;
    FreeItem* item = createFreeItemObject(spec->model, spec->texture);
    // The lifetime is drawn anew for each item: with bounds of 5 and 10, pieces made together
    // vanish at different moments in between.
    item->setLifetime(true, randomRange(spec->minTimeToLive, spec->maxTimeToLive));
    item->setVisualItemSpec(spec);
    objectRegistry->mutableVisualItems().push_back(item);
    item->addToWorld();
    return item;
}

// Returns a grenade that is already listed; removeGrenade() is the way to get rid of it. With a
// holder, the armed argument has no effect.
Grenade* Game::spawnGrenade(int32_t grenadeIndex, const Ogre::Vector3& position, const Ogre::Vector3& velocity,
                            bool armed, Character* holder, const std::string& reservedFor, int32_t syncId) {
    Grenade* grenade = createGrenade(contentTables->getProjectileSpec(grenadeIndex));
    if (!grenade)
        return nullptr;
    objectRegistry->mutableGrenades().push_back(grenade);
    grenade->addToWorld();
    grenade->setId(syncId);
    grenade->setDropped(true);
    grenade->applySpecPhysics();
    if (holder) {
        // Entering the world armed it; in the hand it waits for the throw.
        grenade->setArmed(false);
        holder->setGrenadeInHand(grenade);
    } else {
        // This must come after addToWorld(), which arms the grenade. A loose one spawned with
        // armed false would otherwise be live, and collectNearbyItems() passes over armed
        // grenades.
        grenade->setArmed(armed);
    }
    grenade->setPosition(position);
    grenade->setVelocity(velocity);
    grenade->setReservedFor(reservedFor);
    return grenade;
}

// The item is listed on return and is deleted through removeCarryItem(). An unknown index gives
// null and changes nothing in the registry.
CarryItem* Game::spawnCarryItem(int32_t carryItemIndex, const Ogre::Vector3& position,
                                const Ogre::Vector3& velocity, const std::string& reservedFor, int32_t syncId) {
    CarryItem* item = createCarryItem(contentTables->getCarryItemSpec(carryItemIndex));
    if (!item)
        return nullptr;
    objectRegistry->mutableCarryItems().push_back(item);
    item->addToWorld();
    item->setId(syncId);
    item->startWorldLifetime();
    item->setPosition(position);
    item->setVelocity(velocity);
    item->setReservedFor(reservedFor);
    return item;
}

// The sync id goes straight into createWeapon(), so in slave mode it must not be negative. Listing
// comes through addWeapon(), which also starts the lifetime in the open.
Weapon* Game::spawnWeapon(int32_t weaponIndex, const Ogre::Vector3& position, const Ogre::Vector3& velocity,
                          const std::string& reservedFor, int32_t syncId) {
    Weapon* weapon = createWeapon(weaponIndex, syncId);
    if (!weapon)
        return nullptr;
    weapon->addToWorld();
    weapon->randomizeSpin();
    weapon->setPosition(position);
    weapon->setVelocity(velocity);
    addWeapon(weapon);
    weapon->setReservedFor(reservedFor);
    return weapon;
}

// Takes over a weapon that already exists: from here on updateItems() ages it and deletes it when
// it expires. The weapon must not be listed yet, since removeWeapon() erases a single entry and a
// second would outlive the object. Placing it and adding it to the world is up to the caller.
void Game::addWeapon(Weapon* weapon) {
    if (!weapon)
        return;
    // A weapon without a spec gets the lifetime of default drop parameters.
    const WeaponSpec* spec = weapon->getSpec();
    weapon->setLifetime(true, spec ? spec->dropParameters.time_to_live_out_in_the_open
                                   : ItemDropParameters().time_to_live_out_in_the_open);
    weapon->setVisible(true);
    weapon->setDropped(true);
    objectRegistry->mutableFreeWeapons().push_back(weapon);
}

// Deletes the grenade whether it was listed or not, so no pointer to it may be used afterwards.
// Passing null is fatal.
void Game::removeGrenade(Grenade* grenade) {
    if (!grenade) {
        log("CHECK: invalid grenade");
        fatalError();
        return;
    }
    auto found = std::find(objectRegistry->getGrenades().begin(), objectRegistry->getGrenades().end(), grenade);
    if (found != objectRegistry->getGrenades().end()) {
        // The iterator is still needed for the erase below, so leaving the world must not change
        // the grenade list.
        grenade->removeFromWorld();
        objectRegistry->mutableGrenades().erase(found);
    }
    delete grenade;
}

// Follows removeGrenade() step by step, deletion included.
void Game::removeCarryItem(CarryItem* item) {
    if (!item) {
        log("CHECK: invalid item");
        fatalError();
        return;
    }
    auto found = std::find(objectRegistry->getCarryItems().begin(), objectRegistry->getCarryItems().end(), item);
    if (found != objectRegistry->getCarryItems().end()) {
        item->removeFromWorld();
        objectRegistry->mutableCarryItems().erase(found);
    }
    delete item;
}

// Only unlists the weapon and does not delete it, unlike the two functions above: ownership goes
// back to the caller, who may keep the weapon or delete it. A weapon that is not in the list is a
// fatal error, so ask hasWeapon() when in doubt.
void Game::removeWeapon(Weapon* weapon) {
    if (weapon)
        weapon->setDropped(false);
    auto found = std::find(objectRegistry->getFreeWeapons().begin(), objectRegistry->getFreeWeapons().end(), weapon);
    if (found == objectRegistry->getFreeWeapons().end()) {
        log("CHECK: removing free weapon, not found from the list");
        fatalError();
        return;
    }
    objectRegistry->mutableFreeWeapons().erase(found);
}

// Compares addresses only and does not look into the weapon.
bool Game::hasWeapon(const Weapon* weapon) const {
    const std::vector<Weapon*>& weapons = objectRegistry->getFreeWeapons();
    return std::find(weapons.begin(), weapons.end(), weapon) != weapons.end();
}

void Game::updateItems(float dt) {
    if (paused)
        return;
    // The updates may list and unlist items: the lists are read afresh.
    const std::vector<Grenade*>& grenades = objectRegistry->getGrenades();
    const std::vector<CarryItem*>& carryItems = objectRegistry->getCarryItems();
    const std::vector<Weapon*>& weapons = objectRegistry->getFreeWeapons();
    // Indexes are used instead of iterators because an update may add items, and a growing vector
    // would invalidate iterators. The references above stay good, as they name the registry's
    // vectors themselves.
    for (size_t i = 0; i < grenades.size();) {
        Grenade* grenade = grenades[i];
        if (!grenade) {
            log("CHECK: invalid grenade in game");
            fatalError();
            return;
        }
        grenade->update(dt);
        // The update may have removed items: find the grenade again.
        if (i < grenades.size() && grenades[i] == grenade && grenade->isExpired()) {
            // The index stays where it is after a removal, since the next grenade has moved into
            // this place.
            removeGrenade(grenade);
            continue;
        }
        ++i;
    }
    for (size_t i = 0; i < carryItems.size();) {
        CarryItem* item = carryItems[i];
        if (!item) {
            log("CHECK: invalid item in game");
            fatalError();
            return;
        }
        item->update(dt);
        // The order of the tests matters: the place in the list is compared first, so isExpired()
        // is not called on an item that its own update removed and deleted.
        if (i < carryItems.size() && carryItems[i] == item && item->isExpired()) {
            removeCarryItem(item);
            continue;
        }
        ++i;
    }
    std::vector<FreeItem*>& visualItems = objectRegistry->mutableVisualItems();
    for (size_t i = 0; i < visualItems.size();) {
        FreeItem* item = visualItems[i];
        if (item)
            item->update(dt);
        if (item && i < visualItems.size() && visualItems[i] == item && item->isExpired()) {
            // Visual items have no remove function of their own, so the three steps stand here:
            // out of the world, out of the list, then deleted.
            item->removeFromWorld();
            visualItems.erase(visualItems.begin() + std::ptrdiff_t(i));
            delete item;
            continue;
        }
        ++i;
    }
    for (size_t i = 0; i < weapons.size();) {
        Weapon* weapon = weapons[i];
        if (!weapon) {
            log("invalid free weapon");
            fatalError();
            return;
        }
        weapon->update(dt);
        if (i < weapons.size() && weapons[i] == weapon && weapon->isExpired()) {
            // removeWeapon() gives the weapon back, so the deletion has to follow here.
            removeWeapon(weapon);
            delete weapon;
            continue;
        }
        ++i;
    }
    // Collisions come after all the lists have aged, so items that expired above are not tested.
    // An item that expires in a collision stays listed until the next call finds it.
    collideItems();
}

// Passes each listed item to collideItem(), unforced, so that items at rest take the short path
// there. A null entry in a list is fatal.
void Game::collideItems() {
    for (size_t i = 0; i < objectRegistry->getGrenades().size(); ++i) {
        Grenade* grenade = objectRegistry->getGrenades()[i];
        if (!grenade) {
            log("CHECK: item collisions, bad grenade");
            fatalError();
            return;
        }
        // Only grenades get these exceptions: until the throw grace is over they pass through
        // characters, and the vehicle they were fired from is left out.
        collideItem(grenade, !grenade->isThrowGraceOver(), false, grenade->getIgnoredVehicle());
    }
    for (size_t i = 0; i < objectRegistry->getCarryItems().size(); ++i) {
        if (!objectRegistry->getCarryItems()[i]) {
            log("CHECK: item collisions, bad item ");
            fatalError();
            return;
        }
        collideItem(objectRegistry->getCarryItems()[i], false, false, nullptr);
    }
    const std::vector<FreeItem*>& visualItems = objectRegistry->getVisualItems();
    for (size_t i = 0; i < visualItems.size(); ++i) {
        if (!visualItems[i]) {
            log("CHECK: item collisions, bad debris");
            fatalError();
            return;
        }
        collideItem(visualItems[i], false, false, nullptr);
    }
    for (size_t i = 0; i < objectRegistry->getFreeWeapons().size(); ++i) {
        if (!objectRegistry->getFreeWeapons()[i]) {
            log("CHECK: item collisions, bad weapon");
            fatalError();
            return;
        }
        collideItem(objectRegistry->getFreeWeapons()[i], false, false, nullptr);
    }
}

// Works in two stages: first the characters, statics and vehicles, through the handler, then the
// ground. forced runs both in full even for an item that stands still, which launchProjectile()
// relies on. ignoreCharacters leaves out the characters only.
void Game::collideItem(FreeItem* item, bool ignoreCharacters, bool forced, Vehicle* ignoredVehicle) {
    if (!item)
        return;
    FreeItemWorldCollisionHandler handler;
    handler.setItem(item);
    WorldBlock* block = blockGrid->getBlockAt(item->getPosition());
    // An item outside the block grid is marked as expired, not deleted, so the caller's pointer
    // stays good; updateItems() clears it away later.
    if (!block) {
        item->expireNow();
        return;
    }
    const float speed = item->getVelocity().length();
    // Only the characters of the item's own block are tested, whatever its speed.
    if (!ignoreCharacters)
        handler.setCharacters(&block->getCharacters());
    // At a speed of 0.002 an unforced item skips the statics, and meets vehicles only if its kind
    // asks for that at rest. Lying items thus cost little.
    if (forced || speed > RESTING_ITEM_SPEED) {
        handler.setStaticObjects(&block->getStaticObjects());
        handler.setVehicles(&objectRegistry->getVehicles(), ignoredVehicle);
    } else if (item->collidesWithVehiclesAtRest()) {
        handler.setVehicles(&objectRegistry->getVehicles(), ignoredVehicle);
    }
    handler.process();
    // The collision can end the item, and one that has ended gets no ground contact, effect or
    // sound.
    if (item->isExpired())
        return;

    const float radius = item->getRadius();
    const Ogre::Vector3 position = item->getPosition();
    const Ogre::Vector3 bottom(position.x, position.y - radius, position.z);
    // The speed is measured again, because process() may have changed the velocity since the first
    // test. An item stopped by a wall in this step skips the ground.
    if (!forced && !(item->getVelocity().length() > RESTING_ITEM_SPEED))
        return;
    Ogre::Vector3 normal = Ogre::Vector3::UNIT_Y;
    const float height = blockGrid->getPlatformOrTerrainHeightWithNormal(bottom, normal, blockGrid->getBlockAt(bottom));
    // Merely touching is no contact: the ground must lie above the item's lowest point. Written
    // this way round, the test also returns when a height is not a number.
    if (!(height > bottom.y))
        return;
    // The point handed on lies above the ground by 0.8 of the radius: for ground at 2.0 and a
    // radius of 0.5 it is at 2.4.
    const Ogre::Vector3 contact(position.x, height + 0.8f * radius, position.z);
    float impact = 0.0f;
    item->groundContact(contact, normal, true, impact);
    if (impact > HEARD_IMPACT) {
        // Without a world, surface 0 is used for the effect and the sound.
        const int32_t surface = blockGrid->getWorld() ? blockGrid->getWorld()->getSurfaceIndex(contact) : 0;
        if (effectSystem)
            effectSystem->spawnImpactEffect(contact, normal, getSurfaceColor(surface));
        // Items made from a visual item spec, such as debris, show their impact but make no sound.
        if (item->hasNoVisualItemSpec())
            playImpactSound(contact, surface);
    }
    // Reported for every ground contact, including one too weak to be seen or heard.
    item->onTerrainImpact(impact);
}

void Game::playImpactSound(const Ogre::Vector3& position, int32_t surfaceIndex) {
    if (!auralManager)
        return;
    // A negative index means that the surface has no step sound. A step volume of 0.5 gives an
    // impact volume of 0.35.
    const int32_t sound = pickSurfaceStepSound(surfaceIndex);
    if (sound >= 0)
        auralManager->playSoundAt(sound, position, getSurfaceStepSoundVolume(surfaceIndex) * IMPACT_SOUND_VOLUME,
                                  -1.0f);
}

// Spawns the projectile standing still, settles who fired it and what it must not hit, and only
// then gives it its speed. The order matters, because both collision tests below depend on the
// thrower, the ignored vehicle and the velocity set so far.
void Game::launchProjectile(const Ogre::Vector3& position, const Ogre::Vector3& velocity, Character* shooter,
                            int32_t weaponIndex, int32_t syncId) {
    const WeaponSpec* spec = contentTables->getWeaponSpec(weaponIndex);
    int32_t grenadeIndex = 0;
    int32_t sourceIndex = -1;
    // A weapon that fires no projectile is logged and launches nothing. Without a spec the
    // projectile index stays 0 and the source weapon stays -1.
    if (spec) {
        if (!spec->grenade) {
            log("ERROR: launching from weapon " + std::to_string(weaponIndex) + ", it fires no projectile");
            return;
        }
        grenadeIndex = spec->grenade->getIndex();
        sourceIndex = spec->getIndex();
    }
    // The velocity argument is held back until the first collision test is done.
    Grenade* grenade = spawnGrenade(grenadeIndex, position, Ogre::Vector3::ZERO, true, nullptr, std::string(), syncId);
    if (!grenade)
        return;
    Ogre::Vector3 direction = velocity;
    // An almost zero velocity has no direction worth having, so it is left as it is.
    if (direction.length() > 1e-8f)
        direction.normalise();
    // The view kicks by the weapon's spread.
    if (shooter && visualManager && shooter == getPlayerCharacter())
        visualManager->requestVisualCue(direction, spec ? spec->spread_range : 0.0f);
    // A shot without a shooter has no thrower, and no vehicle is spared.
    if (shooter) {
        grenade->setThrower(shooter->getPerson());
        if (Vehicle* vehicle = shooter->getVehicle()) {
            // The projectile leaves from inside the vehicle's box: it must
            // not hit that vehicle on its way out.
            const Ogre::Vector3 local = vehicle->getInverseTransform() * grenade->getPosition();
            const Ogre::AxisAlignedBox& box = vehicle->getCollisionModelBox();
            // The box is grown by the projectile's radius, so that one whose centre lies just
            // outside but whose surface still touches counts as inside. With a radius of 0.1, a
            // side from -1 to 1 becomes -1.1 to 1.1.
            const float r = grenade->getRadius();
            const Ogre::AxisAlignedBox grown(box.getMinimum() - Ogre::Vector3(r), box.getMaximum() + Ogre::Vector3(r));
            // A null or infinite box has no usable corners, so the result counts only for a finite
            // one. The box is in the vehicle's own frame, which is why the position was brought
            // there first.
            if (box.isFinite() && grown.contains(local))
                grenade->ignoreVehicle(vehicle);
        }
    }
    grenade->setSourceWeaponIndex(sourceIndex);
    // The effects come before the collision tests, so a shot that ends at the muzzle still shows
    // them. With fov set in the match settings, they need a visible projectile.
    if (effectSystem && (!matchSettings.fov || grenade->isVisible()))
        playWeaponEffects(weaponIndex, position, direction);
    // Forced, since the projectile has no speed yet and would otherwise skip statics and ground.
    // This catches a muzzle that is already inside something.
    collideItem(grenade, !grenade->isThrowGraceOver(), true, grenade->getIgnoredVehicle());
    // The ended projectile is still listed; updateItems() deletes it.
    if (grenade->isExpired())
        return;
    grenade->setVelocity(velocity);
    // The second test uses the real velocity at once, without waiting for the next updateItems().
    collideItem(grenade, !grenade->isThrowGraceOver(), true, grenade->getIgnoredVehicle());
}

// out is emptied first, even for a null block, so results of an earlier call never remain. The
// range is measured from the block's centre, not from its edges.
void Game::gatherFreeWeaponsNearBlock(const WorldBlock* block, std::vector<Weapon*>& out) const {
    out.clear();
    if (block)
        gatherLooseItems(objectRegistry->getFreeWeapons(), block->getCenter(), out,
                         blockGrid->getNearBlockGatherRange(), -1.0f);
}

void Game::gatherCarryItemsNearBlock(const WorldBlock* block, std::vector<CarryItem*>& out) const {
    out.clear();
    if (block)
        gatherLooseItems(objectRegistry->getCarryItems(), block->getCenter(), out,
                         blockGrid->getNearBlockGatherRange(), -1.0f);
}

// Follows the held item's chain of earlier forms back by up to steps links and asks for one item
// of the form it reaches. If C came from B and B from A, holding C gives B for one step and A for
// two. False means that there was nothing to go back to: no person, no steps, an empty slot or an
// item without an earlier form.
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
        if (const CarryItemSpec* spec = contentTables->getCarryItemSpec(index)) {
            index = spec->transformedFromIndex;
            // The start of the chain ends the walk early but keeps the last form found: five steps
            // from C still give A.
            if (index < 0)
                break;
            target = index;
        }
    }
    if (target == -1)
        return false;
    if (objectRegistry->getInteraction())
        objectRegistry->getInteraction()->transferItems(
            character,
            makeStoredItemPickupId(this, ItemKey(getItemKindOfSlot(CARRY_SLOT), target), 5, std::string(),
                                   Ogre::Vector3::ZERO),
            4, 1, false);
    return true;
}

// Sorts the loose items within reach into those the character can take as things stand and the
// others. Nothing is picked up or changed here. Both lists are appended to, so a caller who wants
// only this call's result must pass them empty.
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
    // Everything in reach is gathered once, before the slots are served, and each slot then picks
    // its own kind from these lists.
    gatherLooseItems(objectRegistry->getFreeWeapons(), position, nearWeapons, REACH, HEIGHT);
    gatherLooseItems(objectRegistry->getGrenades(), position, nearGrenades, REACH, HEIGHT);
    gatherLooseItems(objectRegistry->getCarryItems(), position, nearCarryItems, REACH, HEIGHT);
    // An item must lie still and its reservation must match the local player's name.
    auto candidate = [&name](const FreeItem& item) {
        return isAtRest(item) && matchesReservation(name, item.getReservedFor());
    };

    // Carried in the slot (4), or taking none (5).
    std::vector<CarryItem*> slotCarryItems;
    for (CarryItem* item : nearCarryItems) {
        if (!candidate(*item))
            continue;
        // An item without a spec goes straight to fitting. Those kept for the slot all have one,
        // so the serving code below uses it unchecked.
        if (item->getSpec() && item->getSpec()->getSlot() == 1)
            slotCarryItems.push_back(item);
        else
            fitting.push_back(makeCarryItemPickupId(self, item));
    }

    const float authority = person->getAuthority();
    // Moves each pickup id into one list or the other, so no item ends up in both.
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
                // Armed grenades are left out altogether and do not appear among the others
                // either.
                if (!candidate(*grenade) || grenade->isArmed() || !grenade->getSpec())
                    continue;
                file(fitsItemSlot(slot.index, grenade->getSpec()->getIndex(), slot, grenade->getSpec(), authority),
                     makeGrenadePickupId(self, grenade));
            }
            break;
        default: {
            // Slot 0 is the primary weapon and slot 1 the secondary. A weapon is offered only for
            // the slot that its spec names.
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
    // Empty slots are served first and filled ones second, each time in this order. With slots 4
    // and 1 empty and 2 and 0 filled, the order is 4, 1, 2, 0, so things for empty slots come
    // earlier in the lists. Serving changes no amount, so each slot has its turn exactly once.
    const int32_t ORDER[] = {4, 2, 1, 0};
    for (int32_t slotType : ORDER)
        if (person->getItemSlot(slotType).amount <= 0)
            serve(slotType);
    for (int32_t slotType : ORDER)
        if (person->getItemSlot(slotType).amount > 0)
            serve(slotType);
}
