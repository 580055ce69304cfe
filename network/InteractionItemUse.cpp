/*
 * Applies the item a soldier uses and finds room for items that deploy something. useItem looks up
 * the weapon spec and takes one of three paths: a nonzero characterState makes the item a tool
 * that acts on characters, vehicles and static objects, one special instance class turns the
 * carried item back, and other classes create an instance in front of the soldier. The deploying
 * path creates nothing unless checkItemPlacement finds the spot free. On each path,
 * consumeUsedItem is called only after an effect and only if the spec says the item is consumed.
 */
#include "network/Interaction.h"

#include "ai/AiSystem.h"
#include "ai/FighterAi.h"
#include "app/MatchSettings.h"
#include "app/headless/AuralManagerInterface.h"
#include "config/CharacterSpec.h"
#include "config/RewardConfig.h"
#include "core/RandomGenerator.h"
#include "core/geometry/BoxContact.h"
#include "core/geometry/Intersections.h"
#include "core/geometry/SeparatingAxis.h"
#include "definitions/ContentTables.h"
#include "definitions/Modifiers.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "game/facets/GameServices.h"
#include "items/PickupId.h"
#include "items/Vehicle.h"
#include "soldiers/Character.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <OgreAxisAlignedBox.h>
#include <OgreMatrix4.h>
#include <OgreRay.h>

#include <algorithm>
#include <cmath>
#include <limits>

// The use of the item in a soldier's hands and the placement of deployable
// items. A use is not an event of its own: clients see the events of what
// it changes.

namespace {

// The character states a tool's use causes.
const int32_t ITEM_USE_STATE_NONE = 0;
const int32_t ITEM_USE_STATE_DEATH = 1;
const int32_t ITEM_USE_STATE_STUN = 2;
const int32_t ITEM_USE_STATE_WOUND = 3;
const int32_t ITEM_USE_STATE_UNWOUND = 4;
// Instance classes of deployable items: a vehicle, and none (the item turns
// the carried item back instead).
const int32_t ITEM_USE_VEHICLE_INSTANCE = 5;
const int32_t ITEM_USE_NO_INSTANCE = 8;
const int32_t ITEM_USE_EQUIPMENT_CONTAINER = 4;
const int32_t ITEM_USE_WEAPON_KIND = 0;
// Sound keys: the tool's use and the target's hit.
const int32_t ITEM_USE_TOOL_SOUND = 7;
const int32_t ITEM_USE_HIT_SOUND = 5;
// Static objects are struck a little below the use point and short of the
// reach.
const float ITEM_USE_STATIC_DROP = 0.5f;
const float ITEM_USE_STATIC_REACH_SHORTFALL = 0.3f;
// Placement: the gap between the soldier and the item, the height the box
// stands over the ground, the headroom of low walkable objects and the reach
// of soldiers that can be in the way.
const float ITEM_USE_PLACEMENT_GAP = 0.25f;
const float ITEM_USE_PLACEMENT_LIFT = 0.1f;
const float ITEM_USE_WALKABLE_HEADROOM = 0.5f;
const float ITEM_USE_BLOCKING_REACH = 20.0f;
// Vehicles within 3 block widths of the block can be in the way.
const float ITEM_USE_PLACEMENT_VEHICLE_RANGE = 2.0f;
const char* const ITEM_USE_NO_ROOM_LINE = "Hmm.. not enough room here";

// Returns the box's edge length along one axis (0 is x, 2 is z). The null and infinite cases are
// answered first, so getSize is asked of finite boxes only.
float itemUseBoxSize(const Ogre::AxisAlignedBox& box, int axis) {
    if (box.isNull())
        return 0.0f;
    if (box.isInfinite())
        return std::numeric_limits<float>::infinity();
    return box.getSize()[size_t(axis)];
}

// The pair as its value for the factor: the bonus scaled by it.
RewardPair itemUseRewardFor(const RewardPair& pair, float factor) {
    RewardPair out = pair;
    // The base is kept and a part that is not enabled is left as it is. With base 10, bonus 4 and
    // factor 0.5 the result is base 10 and bonus 2.
    if (out.xp.isEnabled())
        out.xp.set(pair.xp.getBase(), pair.xp.getBonus() * factor);
    if (out.rp.isEnabled())
        out.rp.set(pair.rp.getBase(), pair.rp.getBonus() * factor);
    return out;
}

void itemUsePlayEntry(Aural::ManagerInterface* aural, const SoundTable& table, int32_t key,
                      const Ogre::Vector3& position) {
    if (!aural)
        return;
    // An entry whose key is -1 is not played, and without an aural manager the table is not asked
    // at all.
    const SoundEntry& entry = table.pick(key);
    if (entry.key != -1)
        aural->playSoundRecordAt(entry, position, 1.0f);
}

// Decides whether a repair also earns the REPAIR_COOP reward; one occupied seat is enough.
bool itemUseAnySeatTaken(const Vehicle& vehicle) {
    for (int32_t seat = 0; seat < vehicle.getSeatCount(); ++seat)
        if (vehicle.getSlotCharacter(seat))
            return true;
    return false;
}

// What the tool's use did to one target: whether it had an effect.
bool itemUseAffectCharacter(Interaction& interaction, GameServices& game, Character& user, Character& target,
                            const WeaponSpec& spec, int32_t weaponIndex, const Ogre::Vector3& point,
                            const Ogre::Vector3& direction) {
    const bool sameFaction = target.getFactionId() == user.getFactionId();
    int32_t state = spec.characterState;
    // The harmful states reach a soldier of the user's own faction only with friendly_fire on.
    // Without it the whole branch is skipped, so that target's modifier items are not consumed
    // either.
    if (!sameFaction || game.getMatchSettings().friendly_fire) {
        game.consumeModifierItems(&target, -1, &ItemModifiers::melee_hit_result, state);
        switch (state) {
        case ITEM_USE_STATE_DEATH:
            interaction.stabCharacter(&target, point, direction, &user, weaponIndex,
                                      game.getBlockGrid().findCombatEventNear(user.getPosition()), false);
            return true;
        case ITEM_USE_STATE_STUN:
            interaction.stunCharacter(&target, direction, user.getPerson(), false);
            return true;
        case ITEM_USE_STATE_WOUND:
            interaction.woundCharacter(&target, direction, user.getPerson(), false);
            return true;
        default:
            break;
        }
    }
    // Unwounding does not depend on faction: it falls through the switch for others and skips it
    // for comrades. It counts as an effect only on a wounded target, so using it on a healthy one
    // returns false and costs no item.
    if (state != ITEM_USE_STATE_UNWOUND || !target.isWounded())
        return false;
    interaction.unwoundCharacter(&target, user.getPerson(), false);
    return true;
}

}  // namespace

// Turns the weapon index into the pickup id that consumeItems works with. It does not look at
// spec.consume, so callers must test that first.
void Interaction::consumeUsedItem(Character* user, int32_t weaponIndex) {
    const ItemKey key(ITEM_USE_WEAPON_KIND, weaponIndex);
    consumeItems(user,
                 makeStoredItemPickupId(mGame, key, ITEM_USE_EQUIPMENT_CONTAINER, std::string(), Ogre::Vector3::ZERO),
                 false);
}

// Tries the tool on each living, visible character near the use point except the user. Reach is
// measured from the point, but the clear line is tested from the user.
void Interaction::useOnCharacters(Character* user, const Ogre::Vector3& point, int32_t weaponIndex,
                                  const WeaponSpec& spec) {
    Aural::ManagerInterface* aural = mGame->getAuralManager();
    const std::vector<Character*>& characters = mGame->getRegistry().getCharacters();
    // By index: an effect may add to the list.
    for (size_t i = 0; i < characters.size(); ++i) {
        Character* target = characters[i];
        if (!target || target == user || target->isDead() || target->isHiddenInVehicle())
            continue;
        Ogre::Vector3 direction = target->getPosition() - point;
        const float distance = direction.length();
        // A target practically at the point keeps its tiny raw offset as direction, which avoids
        // dividing by zero.
        if (distance > 1e-8f)
            direction /= distance;
        if (!(distance < spec.range) || !user->hasClearLineTo(target->getPosition()))
            continue;
        // Both sounds play before the chance is rolled, so a use in reach is heard even when it
        // has no effect.
        itemUsePlayEntry(aural, spec.sounds, ITEM_USE_TOOL_SOUND, point);
        if (const CharacterSpec* targetSpec = target->getCharacterSpec())
            itemUsePlayEntry(aural, targetSpec->sounds, ITEM_USE_HIT_SOUND, point);
        // Each whole unit of the chance above one is a further try.
        float chance = spec.success_probability;
        // With a chance of 1.5 the first try succeeds for certain, 0.5 is left, and the second try
        // succeeds half the time. The first failed roll ends the loop. A zero or negative chance,
        // as repair tools have, never gets in.
        while (chance > randomRange(0.0f, 1.0f)) {
            const bool affected =
                itemUseAffectCharacter(*this, *mGame, *user, *target, spec, weaponIndex, point, direction);
            // Asked after each try, so several effective tries or several affected targets in one
            // use each call for consumption.
            if (affected && spec.consume)
                consumeUsedItem(user, weaponIndex);
            chance -= 1.0f;
            // A dead target must not be stabbed or charged for again, even if some chance is left.
            if (chance <= 0.0f || target->isDead())
                break;
        }
    }
}

// Repairs or damages at most one vehicle: the first in registry order that the ray reaches, which
// need not be the nearest.
void Interaction::useOnVehicles(Character* user, const Ogre::Vector3& point, int32_t weaponIndex,
                                const WeaponSpec& spec) {
    const float range = spec.range;
    // Damage and success chance are one value; a negative one repairs.
    const float damage = spec.success_probability;
    for (Vehicle* vehicle : mGame->getRegistry().getVehicles()) {
        if (!vehicle || !vehicle->isActive() || vehicle->isBroken())
            continue;
        const Ogre::AxisAlignedBox& box = vehicle->getBoundingBox();
        const float size = std::max(itemUseBoxSize(box, 0), itemUseBoxSize(box, 2));
        const Ogre::Vector3 offset = vehicle->getPosition() - point;
        const float flat = offset.x * offset.x + offset.z * offset.z;
        // A cheap test on squared horizontal distance before the ray test. With range 3 and a
        // longer side of 4 the limit is 25, so vehicles 5 or more units away are dropped.
        if (!(flat < range * range + size * size))
            continue;
        const float length = std::sqrt(flat);
        // Straight above the vehicle there is no direction to reach it in.
        if (!(length > 1e-8f))
            continue;
        // The ray runs level at the height of the point towards the vehicle's position, so a box
        // lying wholly above or below that height is missed. The range then applies to the
        // distance to the box, not to the vehicle's centre.
        const Ogre::Ray ray(point, Ogre::Vector3(offset.x / length, 0.0f, offset.z / length));
        float distance = 0.0f;
        if (!rayHitsOrientedBox(ray, box, vehicle->getInverseTransform(), distance) || !(distance < range))
            continue;
        const float health = vehicle->getHealth();
        if (damage < 0.0f) {
            // A vehicle without a spec has its present health as maximum, so it counts as whole
            // and the use ends without repair or reward.
            const float maxHealth = vehicle->getSpec() ? vehicle->getSpec()->max_health : health;
            // A whole vehicle ends the use: no other is repaired instead.
            if (!(health < maxHealth))
                return;
            // Subtracting the negative value adds health, capped at the maximum. With damage -0.2,
            // health 0.9 and maximum 1.0 the result is 1.0 and the gain 0.1; the rewards scale
            // with that real gain, not with the tool's full 0.2.
            const float repaired = std::min(health - damage, maxHealth);
            setVehicleHealth(vehicle, repaired, false);
            const float gain = repaired - health;
            const RewardConfig& rewards = mGame->getContent().getRewardConfig();
            giveReward(user, itemUseRewardFor(rewards.getReward(RewardConfig::REPAIR), gain), false);
            if (itemUseAnySeatTaken(*vehicle))
                giveReward(user, itemUseRewardFor(rewards.getReward(RewardConfig::REPAIR_COOP), gain), false);
        } else {
            // Zero lands here too: health stays the same, but the item is still consumed if the
            // spec says so.
            setVehicleHealth(vehicle, health - damage, false);
        }
        // Reached after a repair or damage, but not for a whole vehicle, which returned earlier.
        if (spec.consume)
            consumeUsedItem(user, weaponIndex);
        return;
    }
}

void Interaction::useItem(Character* character, const Ogre::Vector3& point, int32_t weaponIndex, bool replaying) {
    if (skipsApply(replaying) || !mGame || !character)
        return;
    const WeaponSpec* spec = mGame->getContent().getWeaponSpec(weaponIndex);
    if (!spec)
        return;
    // A tool may affect both characters and vehicles in one use, characters first. This branch
    // always returns, so a tool never deploys anything.
    if (spec->characterState != ITEM_USE_STATE_NONE) {
        if (spec->affect_characters)
            useOnCharacters(character, point, weaponIndex, *spec);
        if (spec->affect_vehicles)
            useOnVehicles(character, point, weaponIndex, *spec);
        const int32_t state = spec->characterState;
        const bool harms = state == ITEM_USE_STATE_DEATH || state == ITEM_USE_STATE_STUN ||
                           state == ITEM_USE_STATE_WOUND;
        // Static objects are struck only by a use that can do harm. A repair tool with a chance of
        // -0.2 and the unwound state gives false here and leaves them alone.
        const bool strikes = (spec->affect_vehicles && spec->success_probability > 0.0f) ||
                             (spec->affect_characters && harms);
        if (!strikes)
            return;
        std::vector<StaticObject*> statics;
        mGame->getBlockGrid().getStaticObjectsNearBlock(character->getWorldBlock(), statics, false, false, true, false);
        // A range of 2.0 gives a radius of 1.7; ranges below the shortfall give 0 instead of a
        // negative radius.
        const float radius = std::max(0.0f, spec->range - ITEM_USE_STATIC_REACH_SHORTFALL);
        const Ogre::Vector3 origin = point - Ogre::Vector3(0.0f, ITEM_USE_STATIC_DROP, 0.0f);
        mGame->destroyStaticObjectsInRange(origin, statics, radius, 1.0f, false, false, true);
        return;
    }
    if (spec->spawnInstanceClass == ITEM_USE_NO_INSTANCE) {
        // The order of the conditions matters: the carried item is turned back only for a count of
        // at least 1, and the used item is consumed only if that succeeded.
        if (spec->untransform_count >= 1 && mGame->untransformCarryItem(spec->untransform_count, character) &&
            spec->consume)
            consumeUsedItem(character, weaponIndex);
        return;
    }
    Ogre::Quaternion orientation = character->getOrientation();
    Ogre::Vector3 position;
    Ogre::Vector3 pushOut;
    // The instance takes the soldier's own orientation, faction and person. Only position comes
    // from the check; pushOut is not read here.
    if (checkItemPlacement(character, spec, position, orientation, pushOut)) {
        mGame->createInstance(spec->spawnInstanceClass, spec->spawnInstanceIndex, position, Ogre::Vector3::ZERO,
                              orientation, character->getFactionId(), character->getPerson(), true, std::string());
        if (spec->consume)
            consumeUsedItem(character, weaponIndex);
        return;
    }
    characterSay(character, ITEM_USE_NO_ROOM_LINE, Replacements(), false);
    AiSystem* ai = mGame->getRegistry().getAiSystem();
    // A soldier run by a fighter AI is also told that deploying failed. The item is kept in either
    // case.
    if (ai && ai->hasFighterAi(character)) {
        if (FighterAi* fighter = ai->findFighterAi(character))
            fighter->setDeployBlocked(true);
    }
}

// Returns true if the item fits in front of the soldier, testing static objects, then characters,
// then vehicles. position is set even when the answer is false. pushOut is normal times depth of
// an overlap found, and stays zero if nothing overlaps or there is no block at the spot.
bool Interaction::checkItemPlacement(Character* character, const WeaponSpec* spec, Ogre::Vector3& position,
                                     Ogre::Quaternion& orientation, Ogre::Vector3& pushOut) {
    pushOut = Ogre::Vector3::ZERO;
    // The 1 by 2 by 1 box stands in for whatever is not a vehicle, and for a vehicle whose spec is
    // not found.
    Ogre::AxisAlignedBox box(Ogre::Vector3(-0.5f, -1.0f, -0.5f), Ogre::Vector3(0.5f, 1.0f, 0.5f));
    if (spec && mGame && spec->spawnInstanceClass == ITEM_USE_VEHICLE_INSTANCE) {
        if (const VehicleSpec* vehicleSpec = mGame->getContent().getVehicleSpec(spec->spawnInstanceIndex))
            box = vehicleSpec->computeBounds();
    }
    if (!character || !mGame) {
        position = Ogre::Vector3::ZERO;
        return false;
    }
    const float radius = character->getRadius();
    const Ogre::Vector3 forward = orientation * Ogre::Vector3::UNIT_Z;
    // Uses the box depth before it is stretched below. With radius 0.5 and the default box the
    // centre lies 0.5 + 0.25 + 0.5 = 1.25 in front of the soldier.
    position = character->getPosition() + forward * (radius + ITEM_USE_PLACEMENT_GAP + itemUseBoxSize(box, 2) * 0.5f);

    // The box stands just above the ground and reaches back to the soldier.
    Ogre::Vector3 lifted = position;
    if (box.isFinite()) {
        // With the box's lowest y at -1 the test centre rises by 1.1, so the bottom is 0.1 above
        // the ground and does not touch it. Only lifted is raised; the returned position stays at
        // the soldier's height.
        lifted.y += ITEM_USE_PLACEMENT_LIFT - box.getMinimum().y;
        Ogre::Vector3 minimum = box.getMinimum();
        // For the default box and radius 0.5 the rear moves from -0.5 to -1.25, exactly the
        // soldier's centre, so a wall between the soldier and the item blocks it too.
        minimum.z -= radius + ITEM_USE_PLACEMENT_GAP;
        box.setMinimum(minimum);
    } else {
        lifted.y += ITEM_USE_PLACEMENT_LIFT;
    }
    Ogre::Matrix4 transform;
    transform.makeTransform(lifted, Ogre::Vector3::UNIT_SCALE, orientation);
    Ogre::AxisAlignedBox worldBox = box;
    worldBox.transform(transform);
    WorldBlock* block = mGame->getBlockGrid().getBlockAt(lifted);
    if (!block)
        return false;

    Ogre::Vector3 normal;
    float depth = 0.0f;
    Ogre::Vector3 contact;
    Ogre::Vector3 contact2;
    int32_t column = 0;
    int32_t row = 0;
    block->getGridIndex(column, row);
    int32_t firstColumn = 0;
    int32_t firstRow = 0;
    int32_t lastColumn = 0;
    int32_t lastRow = 0;
    // Neighbouring blocks are searched as well, because the box can reach over the edge of its own
    // block.
    mGame->getBlockGrid().getBlockRange(column, row, firstColumn, firstRow, lastColumn, lastRow, 1);
    const float headroom = character->getPosition().y + ITEM_USE_WALKABLE_HEADROOM;
    for (int32_t c = firstColumn; c <= lastColumn; ++c) {
        for (int32_t r = firstRow; r <= lastRow; ++r) {
            const WorldBlock* near = mGame->getBlockGrid().getBlock(c, r);
            if (!near)
                continue;
            bool overlapped = false;
            for (const StaticObject* object : near->getStaticObjects()) {
                if (!object || !object->isIntact())
                    continue;
                bool withHeights = false;
                // Low walkable objects are tested with heights: for a soldier at y 10 that means a
                // top below 10.5. Other colliding objects are tested without them, and objects
                // that do not collide matter only if usable for cover.
                if (object->collides() && object->isWalkable() && object->getTopHeight() < headroom)
                    withHeights = true;
                else if (!object->collides() && !object->isUsableForCover())
                    continue;
                // The axis-aligned boxes are compared first, to spare the costlier oriented test
                // for objects that are clearly apart.
                if (!worldBox.intersects(object->getWorldBox()))
                    continue;
                if (orientedBoxesContact(box, transform, object->getLocalBox(), object->getTransform(),
                                         object->getOrientation(), object->getInverseTransform(), normal, depth,
                                         contact, contact2, withHeights)) {
                    // The rest of this block is still examined, so its last overlap sets pushOut;
                    // further blocks are not.
                    pushOut = normal * depth;
                    overlapped = true;
                }
            }
            if (overlapped)
                return false;
        }
    }

    bool free = true;
    const Ogre::Matrix4 inverse = transform.inverse();
    for (const Character* other : block->getCharacters()) {
        // The soldier must be left out, since the stretched box reaches back to him.
        if (!other || other == character || other->isDead() || !box.isFinite())
            continue;
        const Ogre::Vector3 offset = other->getPosition() - lifted;
        // The sum of both horizontal offsets is compared, not the true distance: 12 and 9 make 21
        // and are skipped.
        if (std::fabs(offset.x) + std::fabs(offset.z) > ITEM_USE_BLOCKING_REACH)
            continue;
        if (sphereHitsOrientedBox(other->getRadius(), other->getPosition(), box, orientation, inverse, -1.0f, normal,
                                  depth)) {
            pushOut = normal * depth;
            free = false;
        }
    }
    // Vehicles are not examined once a character is in the way, so pushOut keeps pointing away
    // from the character.
    if (!free)
        return false;

    // Reused between calls: the using state asks again while it nudges the
    // soldier away.
    static std::vector<Vehicle*> vehicles;
    // The static vector still holds the previous call's pointers, so it is emptied before it is
    // filled.
    vehicles.clear();
    mGame->getBlockGrid().getVehiclesNearBlock(block, vehicles, ITEM_USE_PLACEMENT_VEHICLE_RANGE);
    for (const Vehicle* vehicle : vehicles) {
        if (vehicle->isFrozen())
            continue;
        const StaticObject* collision = vehicle->getCollisionObject();
        // A vehicle without a collision object does not block. The collision object serves for the
        // rough test only; the exact one uses the vehicle's own box and transform.
        if (!collision || !worldBox.intersects(collision->getWorldBox()))
            continue;
        if (orientedBoxesContact(box, transform, vehicle->getBoundingBox(), vehicle->getTransform(),
                                 vehicle->getOrientation(), vehicle->getInverseTransform(), normal, depth, contact,
                                 contact2, false)) {
            // With several vehicles in the way the last one found decides pushOut.
            pushOut = normal * depth;
            free = false;
        }
    }
    return free;
}
