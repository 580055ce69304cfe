// Moving and turning the soldier, and what the camera following him sees.

#include "soldiers/Character.h"

#include "config/CharacterSpec.h"
#include "core/MathUtil.h"
#include "core/geometry/Directions.h"
#include "core/physics/ParticleSystem.h"
#include "definitions/VehicleSlot.h"
#include "definitions/WeaponSpec.h"
#include "game/facets/GameServices.h"
#include "items/ItemRules.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "progression/UserStats.h"
#include "soldiers/Person.h"
#include "world/BlockGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// The statistics count distance in their own unit.
const float STATS_DISTANCE_SCALE = 7.0f;

Ogre::Vector3 flattened(const Ogre::Vector3& v) {
    return Ogre::Vector3(v.x, 0.0f, v.z);
}

float groundSpeed(const Ogre::Vector3& velocity) {
    return flattened(velocity).length();
}

}  // namespace

// Item modifiers act on 1.0 first, then the person's own factor multiplies the result: 1.2 from
// items and 0.5 give 0.6. A negative product becomes 0, or walk would move the soldier backwards.
float Character::getSpeedFactor() const {
    float factor = 1.0f;
    applyItemModifiers(game ? &game->getContent() : nullptr, this, ItemModifiers::SPEED, factor);
    if (person)
        factor *= person->getSpeedFactor();
    return factor < 0.0f ? 0.0f : factor;
}

// Moves the body by the offset times the speed factor. The distance reported and counted is the
// length of that scaled offset, height included, and is not measured from where the body ended up.
void Character::walk(const Ogre::Vector3& offset, float* distance) {
    const Ogre::Vector3 scaled = offset * getSpeedFactor();
    moveBody(scaled);
    const float length = scaled.length();
    if (game) {
        // Up to four records may count the same step; those left null are skipped. A scaled step
        // of 2 is reported to each as 14.
        UserStats* records[4] = {nullptr, nullptr, nullptr, nullptr};
        game->getUserStatsOfCharacter(this, &records[0], &records[1], &records[2], &records[3], true);
        for (UserStats* record : records) {
            if (record)
                record->onDistanceMoved(length * STATS_DISTANCE_SCALE);
        }
    }
    if (distance)
        *distance = length;
}

void Character::faceDirection(const Ogre::Vector3& direction) {
    const Ogre::Vector3 ground = flattened(direction);
    // Written as a negated comparison so that a NaN length is turned away too, not only a
    // near-vertical direction.
    if (!(ground.length() > 0.001f))
        return;
    const Ogre::Vector3 unit = normalisedIfLong(ground);
    targetAimDirection = unit;
    forward = unit;
}

// Body and aim are judged separately: a facing or aim with almost no ground part leaves its old
// value in place while the other is still set.
void Character::setFacing(const Ogre::Vector3& facing, const Ogre::Vector3& aim) {
    const Ogre::Vector3 groundFacing = flattened(facing);
    if (groundFacing.length() > 0.0001f)
        forward = normalisedIfLong(groundFacing);
    const Ogre::Vector3 groundAim = flattened(aim);
    if (groundAim.length() > 0.0001f)
        targetAimDirection = normalisedIfLong(groundAim);
}

void Character::setUpDirection(const Ogre::Vector3& direction) {
    if (direction.length() > 0.001f)
        upDirection = direction.normalisedCopy();
}

// Verlet bodies keep speed as the gap between position and old position, so closing the gap stops
// them. With verticalOnly just y is closed and the run over the ground goes on.
void Character::stopBody(bool verticalOnly) {
    if (!body)
        return;
    if (verticalOnly) {
        Ogre::Vector3 previous = body->oldPosition();
        previous.y = body->position().y;
        body->setOldPosition(previous);
    } else {
        body->setOldPosition(body->position());
    }
}

Ogre::Vector3 Character::getFireDirectionXZ() const {
    return groundPlaneDirection(fireTarget - getPosition());
}

Ogre::Vector3 Character::getGrenadeDirectionXZ() const {
    return groundPlaneDirection(grenadeTarget - getPosition());
}

Ogre::Vector3 Character::getAimTargetDirectionXZ() const {
    return groundPlaneDirection(aimTarget - getPosition());
}

// Crouching is tested first, so a wounded soldier still flagged as crouching gets the crouch
// height.
float Character::getCurrentHeight() const {
    const float height = getHeight();
    if (crouching)
        return height * crouchHeightFactor();
    if (proneFlag || wounded || stunned || isDead())
        return height * proneHeightFactor();
    return height;
}

float Character::getHeightAboveGround() const {
    const Ogre::Vector3 position = getPosition();
    if (!game)
        return position.y;
    return position.y - game->getBlockGrid().getGroundHeightWithObject(position, getWorldBlock(), nullptr);
}

// Vertical speed is left out, so a soldier falling straight down counts as standing still.
bool Character::isStandingStill() const {
    const Ogre::Vector3 velocity = getVelocity();
    return std::fabs(velocity.x) + std::fabs(velocity.z) < 0.00001f;
}

float Character::getGravity() const {
    return characterSpec ? characterSpec->GRAVITY : getDefaultCharacterSpec()->GRAVITY;
}

// In a vehicle its display offset replaces the soldier's own smoothing offset; the two are not
// added.
Ogre::Vector3 Character::getCameraPosition() const {
    if (vehicle)
        return getPosition() + vehicle->getDisplayOffset();
    return getPosition() + smoothingOffset;
}

Ogre::Vector3 Character::getCameraDirection() const {
    const Ogre::Vector3 velocity = flattened(getVelocity());
    if (velocity.length() < 0.01f)
        return groundPlaneDirection(aimDirection);
    return normalisedIfLong(velocity);
}

// The first match wins: a gunner's first turret, then the soldier's own state. A moving soldier
// with a weapon gets 1.0, so its sight modifier counts only below 0.01 ground speed.
float Character::getCameraRange() const {
    if (vehicle && seatIndex >= 0 && seatIndex < vehicle->getSeatCount()) {
        const VehicleSlot& seat = vehicle->getSlots()[size_t(seatIndex)];
        if (seat.type == VehicleSlot::GUNNER && !seat.turrets.empty()) {
            const Weapon* turret = vehicle->getTurretWeapon(seat.turrets.front());
            if (turret && turret->getSpec())
                return turret->getSpec()->sight_range_modifier;
        }
    }
    const CharacterSpec& spec = characterSpec ? *characterSpec : *getDefaultCharacterSpec();
    // The range for the dead applies only to empty hands, which is how dropItems leaves them.
    if (!currentWeapon)
        return isDead() ? spec.SIGHT_RANGE_AS_DEAD : spec.SIGHT_RANGE_WITHOUT_WEAPON;
    if (groundSpeed(getVelocity()) >= 0.01f)
        return 1.0f;
    return currentWeapon->getSpec() ? currentWeapon->getSpec()->sight_range_modifier : 1.0f;
}
