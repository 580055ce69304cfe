/*
 * Answers the questions a sight test asks about a soldier: how high his eyes are, how far he sees
 * and whether he can be noticed. A seat may supply the answer first, and the weapon in hand is
 * used otherwise. A gunner flagged as hidden takes his height from the seat's weapon if it has one
 * to give.
 */
#include "soldiers/Character.h"

#include "ai/Sight.h"
#include "definitions/WeaponSpec.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"

#include <algorithm>

// What the AI's sight tests take from a soldier.

namespace {

// The state flag of a gunner seated inside his vehicle.
const int32_t HIDDEN_GUNNER_FLAG = 17;
const float EYES_WITHOUT_WEAPON = 1.7f;
const float EYES_STANDING_WITH_WEAPON = 1.6f;
// A weapon that cannot fire standing is fired lying down.
const float EYES_PRONE_WITH_WEAPON = 0.3f;

}  // namespace

bool Character::getHiddenGunnerSightHeight(float& height) const {
    if (!isStateFlagSet(HIDDEN_GUNNER_FLAG))
        return false;
    return getSeatWeaponSightHeight(vehicle, seatIndex, height);
}

float Character::getEyeHeight() const {
    float y = getPosition().y;
    // The hidden gunner's own weapon is ignored: if the seat gives no height, he gets the height
    // used without a weapon.
    if (isStateFlagSet(HIDDEN_GUNNER_FLAG) || !currentWeapon) {
        if (getHiddenGunnerSightHeight(y))
            return y;
        return y + EYES_WITHOUT_WEAPON;
    }
    const WeaponSpec* spec = currentWeapon->getSpec();
    y += currentWeapon->canShootStanding() ? EYES_STANDING_WITH_WEAPON : EYES_PRONE_WITH_WEAPON;
    return y + (spec ? spec->sight_height_offset : 0.0f);
}

void Character::getSightFactor(float& factor, bool& fightVehiclesOnly, float& turretCosine) const {
    turretCosine = -1.0f;
    if (vehicle && getSeatSightFactor(vehicle, seatIndex, factor, fightVehiclesOnly, turretCosine))
        return;
    const WeaponSpec* spec = currentWeapon ? currentWeapon->getSpec() : nullptr;
    // The first modifier can only lengthen the sight, the second may also shorten it: 0.8 and 0.5
    // give 1.0 * 0.5 = 0.5. Without a weapon spec the caller's factor stays unchanged.
    if (spec)
        factor = std::max(spec->sight_range_modifier, 1.0f) * spec->ai_sight_range_modifier;
}

bool Character::isNoticeableAt(float distance, float noticeDistance) const {
    if (vehicle || distance <= noticeDistance)
        return true;
    return hasFiredRecently() && currentWeapon && !currentWeapon->isSuppressed();
}

StaticObject* Character::getVehicleCollisionObject() const {
    return vehicle ? vehicle->getCollisionObject() : nullptr;
}
