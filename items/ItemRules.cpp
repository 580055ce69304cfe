/*
 * Answers the small questions that other code asks about items: how modifiers change a value,
 * whether an item is near enough, fits a slot or is barred, and which supply point a character
 * stands at. The functions keep no state between calls and work on what they are given, mainly the
 * character, the slots of its person and the item specifications. Pointers are checked before use,
 * and a missing one leads to a fixed answer or to no change.
 */
#include "items/ItemRules.h"

#include "core/Log.h"
#include "core/physics/Animation.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/WeaponSpec.h"
#include "items/DropPlacement.h"
#include "items/ItemSlot.h"
#include "items/ItemSpecification.h"
#include "items/Placement.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The slot type of the carried item.
const int32_t CARRY_SLOT = 4;

}  // namespace

// The value is changed in place, so the weapon's modifier works on the result of the carried
// item's. Missing content or a missing person skips the carried item alone, as the weapon brings
// its own specification.
void applyItemModifiers(const ContentTables* content, const Character* character, ItemModifiers::ValueKind kind,
                        float& value) {
    if (!character)
        return;
    const Person* person = character->getPerson();
    if (content && person) {
        const ItemSlot& slot = person->getItemSlot(CARRY_SLOT);
        const CarryItemSpec* spec =
            slot.amount > 0 && slot.index >= 0 ? content->getCarryItemSpec(slot.index) : nullptr;
        if (spec && spec->modifiers.getValueModifier(kind).isEnabled())
            spec->modifiers.getValueModifier(kind).apply(value);
    }
    const Weapon* weapon = character->getCurrentWeapon();
    const WeaponSpec* weaponSpec = weapon ? weapon->getSpec() : nullptr;
    if (weaponSpec && weaponSpec->modifiers.getValueModifier(kind).isEnabled())
        weaponSpec->modifiers.getValueModifier(kind).apply(value);
}

void findAnimationIndex(const std::map<int32_t, Animation>& animations, const std::string& key, int32_t& index) {
    if (key.empty())
        return;
    for (const auto& entry : animations) {
        if (entry.second.comment() == key) {
            index = entry.first;
            return;
        }
    }
    log("WARNING, animation key " + key + " not found");
}

// Without a registry the answer is -1, which otherFactionIndex turns away with the same test as 0.
int32_t countOtherFactions(const ObjectRegistry* registry) {
    return registry ? int32_t(registry->getFactions().size()) - 1 : -1;
}

int32_t otherFactionIndex(int32_t faction, int32_t i, const ObjectRegistry* registry) {
    if (countOtherFactions(registry) <= 0)
        return -1;
    // Indices from the given faction upwards move up by one to step over it: for faction 1, i = 0,
    // 1, 2 gives 0, 2, 3. The upper end of i is not checked here.
    return i < faction ? i : i + 1;
}

bool matchesReservation(const std::string& playerName, const std::string& reservationName) {
    return reservationName.empty() || playerName.empty() || playerName == reservationName;
}

// For example 0.12345 becomes 1234.5 and then the key 1234. The limits are tested before the cast
// because converting NaN or an out-of-range float to an integer is undefined in C++.
int32_t toXpKey(float xp) {
    const float shown = xp * 10000.0f;
    if (std::isnan(shown))
        return 0;
    // 2^31 is exact in a float; anything at or beyond it would not convert.
    if (shown >= 2147483648.0f)
        return INT32_MAX;
    if (shown <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(shown);
}

bool isWithinReach(const Ogre::Vector3& from, const Ogre::Vector3& to, float range, float height) {
    const Ogre::Vector3 d = from - to;
    // The sum of both offsets is compared, not the straight distance: with range 1.5, offsets 1.0
    // and 0.6 add up to 1.6 and fail although the point is about 1.17 away. Written as a negated
    // test, it also turns away NaN.
    if (!(std::fabs(d.x) + std::fabs(d.z) < range))
        return false;
    if (height <= 0.0f)
        return true;
    // A positive d.y means that the target lies below. With height 3 it may be less than 2.01
    // below or less than 3 above.
    return (d.y >= 0.0f && d.y < 0.67f * height) || (d.y < 0.0f && -d.y < height);
}

bool fitsItemSlot(int32_t slotIndex, int32_t itemIndex, const ItemSlot& slot, const ItemSpecification* specification,
                  float authority) {
    // A different index means replacement, so neither the amount nor the specification matters.
    // For the same index a missing specification refuses the item.
    if (slotIndex != itemIndex)
        return true;
    return specification && slot.amount < specification->getCapacityLevels().lookup(authority).value;
}

bool isBarredByCapacity(const Character* character, const ItemSpecification* specification) {
    const Person* person = character ? character->getPerson() : nullptr;
    if (!person || !specification)
        return false;
    return specification->getCapacityLevels().lookup(person->getAuthority()).value <= 0;
}

void pushItemAway(const Character& character, FreeItem& item) {
    const DropPlacement drop = getDropPlacementFrom(character, item);
    placeDroppedItem(item, drop.position, drop.velocity);
}

namespace {

// How far from a supply point a soldier may stand to use it.
const float SUPPLY_POINT_REACH = 1.5f;

// Height is ignored. The box test comes first and spares the square root for points that are
// plainly too far; offsets of 1.2 and 1.2 pass it but fail the circle at about 1.7.
bool isAtSupplyPoint(const Ogre::Vector3& point, const Ogre::Vector3& from) {
    const float dx = point.x - from.x;
    const float dz = point.z - from.z;
    return std::max(std::fabs(dx), std::fabs(dz)) < SUPPLY_POINT_REACH &&
           std::sqrt(dx * dx + dz * dz) < SUPPLY_POINT_REACH;
}

}  // namespace

// Points of the block win over those of vehicles, and the first match is returned, not the
// nearest. For a vehicle the returned placement still holds its position in the vehicle's frame,
// so callers must not read it as a world position.
const Placement* findSupplyPointNear(const ObjectRegistry* registry, const Character* character) {
    if (!registry || !character)
        return nullptr;
    const Ogre::Vector3 position = character->getPosition();
    if (const WorldBlock* block = character->getWorldBlock()) {
        for (const Placement& point : block->getItemSupplyPoints())
            if (isAtSupplyPoint(point.position, position))
                return &point;
    }
    for (const Vehicle* vehicle : registry->getVehicles()) {
        const Placement* point = vehicle ? vehicle->getItemContainerPlacement() : nullptr;
        if (!point || !vehicle->isActive() || vehicle->isBroken() || vehicle->isFrozen() || vehicle->isLocked() ||
            vehicle->getVelocity().length() >= 0.1f)
            continue;
        // A vehicle's supply point sits in the vehicle's frame.
        const Ogre::Vector3 at = vehicle->getPosition() + vehicle->getOrientation() * point->position;
        if (isAtSupplyPoint(at, position))
            return point;
    }
    return nullptr;
}
