/*
 * Judges whether an AI observer sees a target, and how a vehicle seat changes what its occupant
 * can see. makeSightParams turns a range and two cosine settings into a cone, which the shorter
 * isInSight unpacks for the full test of distance and then angle. The two seat functions both go
 * through findTurretSeat to reach the seat's first turret, and they adjust a height or factor that
 * the caller has already filled in. No state is kept between calls.
 */
#include "ai/Sight.h"

#include "core/MathUtil.h"
#include "core/geometry/Directions.h"
#include "definitions/VehicleSlot.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"

namespace {

// A gunner seat sees farther than the weapon alone.
const float GUNNER_SEAT_SIGHT_FACTOR = 1.2f;

// The seat and the first turret it operates; null when the vehicle lacks
// either (seat turret lists come from vehicle files, so a bad index is
// content, not a reason to stop the battle).
const VehicleSlot* findTurretSeat(const Vehicle* vehicle, int32_t seat, int32_t& turret) {
    if (!vehicle || seat < 0)
        return nullptr;
    const std::vector<VehicleSlot>& slots = vehicle->getSlots();
    if (size_t(seat) >= slots.size())
        return nullptr;
    const VehicleSlot& slot = slots[size_t(seat)];
    if (slot.turrets.empty())
        return nullptr;
    turret = slot.turrets.front();
    if (turret < 0 || size_t(turret) >= vehicle->getTurrets().size())
        return nullptr;
    return &slot;
}

}  // namespace

SightParams makeSightParams(float range, float maxDotRange, float minDotOffset) {
    SightParams params;
    params.minRange = 0.0f;
    params.maxRange = range;
    // With a max dot range of 0.5 and an offset of 0.3, high dot is 0.5 and low dot 0.8: about 60
    // degrees to either side for a fully detectable target, about 37 for a barely detectable one.
    params.highDot = 1.0f - maxDotRange;
    params.lowDot = params.highDot + minDotOffset;
    return params;
}

bool isInSight(float detectability, const Ogre::Vector3& target, float minRange, float maxRange, float lowDot,
               float highDot, const Ogre::Vector3& observer, const Ogre::Vector3& viewDirection) {
    const Ogre::Vector3 offset(target.x - observer.x, 0.0f, target.z - observer.z);
    const float reach = minRange + (maxRange - minRange) * detectability;
    // The test is strict, so with min range 0 a target of detectability 0 is missed even at the
    // observer's own position. At a reach of 30, an offset of (20, 20) counts as 40 and fails.
    if (!(reach > lengthXZManhattan(offset)))
        return false;
    const float threshold = lowDot + detectability * (highDot - lowDot);
    return viewDirection.dotProduct(groundPlaneDirection(offset)) > threshold;
}

bool isInSight(float detectability, const Ogre::Vector3& target, const SightParams& params,
               const Ogre::Vector3& observer, const Ogre::Vector3& viewDirection) {
    return isInSight(detectability, target, params.minRange, params.maxRange, params.lowDot, params.highDot,
                     observer, viewDirection);
}

bool getSeatWeaponSightHeight(const Vehicle* vehicle, int32_t seat, float& height) {
    int32_t turret = -1;
    if (!findTurretSeat(vehicle, seat, turret))
        return false;
    const Weapon* weapon = vehicle->getTurretWeapon(turret);
    if (!weapon)
        return false;
    const Ogre::Vector3 position = weapon->getPosition();
    // The bare weapon height is compared and the offset added afterwards: from a height of 1.6, a
    // weapon at 1.5 with offset 0.3 is rejected, one at 2.0 gives 2.3.
    if (!(position.y > height))
        return false;
    const WeaponSpec* spec = weapon->getSpec();
    height = position.y + (spec ? spec->sight_height_offset : 0.0f);
    return true;
}

bool getSeatSightFactor(const Vehicle* vehicle, int32_t seat, float& factor, bool& fightVehiclesOnly,
                        float& turretCosine) {
    int32_t turret = -1;
    const VehicleSlot* slot = findTurretSeat(vehicle, seat, turret);
    if (!slot || slot->type != VehicleSlot::GUNNER)
        return false;
    const Weapon* weapon = vehicle->getTurretWeapon(turret);
    // Without a weapon spec turretCosine keeps the caller's value, though the seat factor still
    // applies and the answer is true.
    if (weapon && weapon->getSpec()) {
        const WeaponSpec* spec = weapon->getSpec();
        factor *= spec->sight_range_modifier * spec->ai_sight_range_modifier;
        const VehicleSpec* vehicleSpec = vehicle->getSpec();
        const TurretSpec* entry = vehicleSpec && size_t(turret) < vehicleSpec->turrets.size()
                                      ? &vehicleSpec->turrets[size_t(turret)]
                                      : nullptr;
        turretCosine = entry && entry->limited ? entry->rotationRange : -1.0f;
    }
    factor *= GUNNER_SEAT_SIGHT_FACTOR;
    fightVehiclesOnly = slot->should_fight_vehicles_only;
    return true;
}
