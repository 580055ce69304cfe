// Mounted weapons: turrets that turn about their own vertical axis (possibly
// riding other turrets), firing for their gunners with recoil, and the seat
// geometry that follows the turrets.

#include "items/Vehicle.h"

#include "core/geometry/Directions.h"
#include "definitions/VehicleSpec.h"
#include "items/RotationBetween.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"

#include <OgreMath.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// A horizontal part no longer than this has no usable direction and is left unnormalised.
const float TURRET_AXIS_EPSILON = 1e-8f;
// 1 - cos of the smallest turn worth making.
const float TURRET_ALIGNED = 0.99999f;
// Speed regained per second, whereas the recoil speed itself is an offset per step.
const float RECOIL_RETURN_RATE = 0.7f;
const float RECOIL_MAX_SPEED = 0.5f;
// Within this distance of rest, a weapon no longer moving backwards is put straight back in place.
const float RECOIL_SNAP = 0.5f;
// Mounted weapons fire at the full step regardless of the frame length.
const float TURRET_FIRE_STEP = 1.0f / 60.0f;
// How far ahead along a turret's middle direction the target of a resting turret is placed.
const float REST_AIM_DISTANCE = 20.0f;

Ogre::Vector3 turretPlaneDirection(const Ogre::Vector3& v) {
    Ogre::Vector3 d(v.x, 0.0f, v.z);
    if (d.length() > TURRET_AXIS_EPSILON)
        d.normalise();
    return d;
}

}  // namespace

// Each turret turns, fires, recoils, is placed and then updates its weapon, in that order. Turrets
// go by index, so one riding a turret with a higher index is placed by that parent's rotation from
// before this step. mSpec must be set once a turret has a weapon.
void Vehicle::updateTurrets(float dt) {
    const bool visible = mActive && isVisible();
    const size_t count = std::min(mTurrets.size(), mTurretControls.size());
    for (size_t i = 0; i < count; ++i) {
        VehicleTurret& turret = mTurrets[i];
        if (!turret.weapon)
            continue;
        const int32_t j = int32_t(i);
        TurretControl& control = mTurretControls[i];
        turret.turned = false;
        if (control.trigger.isDown()) {
            if (Character* gunner = getGunnerOfTurret(j)) {
                // Recomputed each step, so the turret swings back to its middle even while the
                // vehicle or a parent turret moves.
                if (control.aimMode == TurretControl::REST)
                    control.target =
                        getTurretOrigin(j) + REST_AIM_DISTANCE * (getTurretMidOrientation(j) * Ogre::Vector3::UNIT_Z);
                turnTurret(j, control);
                // The weapon refuses to fire while the target is outside its aim cone, so the
                // turret may need several steps of turning first. It still stands where it was
                // last placed, since placeTurretWeapon runs further down.
                if (control.aimMode == TurretControl::AIM_AND_FIRE &&
                    turret.weapon->fire(control.target, 1.0f, TURRET_FIRE_STEP, gunner, 1.0f, false)) {
                    const TurretSpec* entry = i < mSpec->turrets.size() ? &mSpec->turrets[i] : nullptr;
                    // The kick replaces any recoil speed left from an earlier shot instead of
                    // adding to it.
                    turret.recoilSpeed = entry ? -entry->weapon_recoil : 0.0f;
                    // The push is level and away from the target, whatever its height.
                    const Ogre::Vector3 d = turretPlaneDirection(control.target - mPosition);
                    pushBody(-d * (entry ? entry->physics_recoil : 0.0f));
                    gunner->noteFired(control.target);
                }
            } else if (control.aimMode != TurretControl::RELEASED) {
                // With nobody at the weapon the held control is released; the test of the mode
                // keeps this from repeating each step.
                aimTurret(TurretControl::RELEASED, uint32_t(j), Ogre::Vector3::ZERO);
            }
        }
        turret.recoilOffset += turret.recoilSpeed;
        bool settled = false;
        // A shot with weapon_recoil 0.2 moves the weapon to -0.2; at dt 1/60 the speed then climbs
        // from -0.2 to about -0.188. The weapon keeps going back until the speed passes zero, then
        // returns or snaps to rest.
        if (turret.recoilOffset < 0.0f || turret.recoilSpeed < 0.0f) {
            turret.recoilSpeed = std::min(turret.recoilSpeed + RECOIL_RETURN_RATE * dt, RECOIL_MAX_SPEED);
            if (std::fabs(turret.recoilOffset) < RECOIL_SNAP && turret.recoilSpeed >= 0.0f) {
                turret.recoilOffset = turret.recoilSpeed = 0.0f;
                settled = true;
            }
        }
        // The weapon never slides further back than 1 or forward past its resting place.
        if (!settled)
            turret.recoilOffset = Ogre::Math::Clamp(turret.recoilOffset, -1.0f, 0.0f);
        if (i < mSpec->turrets.size())
            placeTurretWeapon(j, turret, mSpec->turrets[i]);
        // Follows the placing, because Weapon::update builds the shield transforms from the
        // weapon's position and orientation.
        turret.weapon->update(dt);
        turret.weapon->setVisible(visible);
    }
}

// Turns the turret towards the control's target by at most one step, within its range. The work is
// done in the parent's frame, because state.rotation is relative to the parent turret or to the
// hull.
void Vehicle::turnTurret(int32_t turret, const TurretControl& control) {
    if (!mSpec || turret < 0 || size_t(turret) >= mTurrets.size() || size_t(turret) >= mSpec->turrets.size())
        return;
    VehicleTurret& state = mTurrets[size_t(turret)];
    const TurretSpec& entry = mSpec->turrets[size_t(turret)];
    const Ogre::Quaternion parent =
        entry.parent_turret_index < 0 ? mOrientation : getTurretWorldOrientation(entry.parent_turret_index);
    const Ogre::Vector3 origin = state.weapon ? state.weapon->getPosition() : mPosition;
    Ogre::Vector3 a = turretPlaneDirection(parent.Inverse() * (control.target - origin));
    if (entry.limited) {
        const Ogre::Vector3 m = entry.midRotation * Ogre::Vector3::UNIT_Z;
        // The range is the cosine of the largest angle from the middle, so a larger value means a
        // narrower range: 0.5 allows 60 degrees to either side.
        const float k = entry.rotationRange;
        if (a.dotProduct(m) < k) {
            // The edge of the range on the target's side.
            const float edge = std::acos(Ogre::Math::Clamp(k, -1.0f, 1.0f));
            // The sign of the cross product tells the side. With the middle along +z, a target
            // along +x and range 0.5, side is 1 and the edge 60 degrees, so a becomes about (0.87,
            // 0, 0.5).
            const float side = a.x * m.z - m.x * a.z >= 0.0f ? 1.0f : -1.0f;
            a = Ogre::Quaternion(Ogre::Radian(side * edge), Ogre::Vector3::UNIT_Y) * m;
        }
    }
    Ogre::Vector3 f = turretPlaneDirection(state.rotation * Ogre::Vector3::UNIT_Z);
    // max_rotation_step is 1 minus the cosine of the largest turn per step: 0.01 gives a cosine of
    // 0.99, about 8 degrees. A target nearer than that is reached at once.
    const float cosine = std::max(a.dotProduct(f), 1.0f - entry.max_rotation_step);
    if (cosine >= TURRET_ALIGNED)
        return;
    f = turretPlaneDirection(rotateByCosineXZ(f, cosine, a.x * f.z - a.z * f.x));
    // Built anew from the forward axis rather than multiplied onto the old rotation, so rounding
    // errors don't pile up.
    state.rotation = rotationBetween(Ogre::Vector3::UNIT_Z, f, Ogre::Vector3::UNIT_Y);
    state.turned = true;
}

void Vehicle::placeTurretWeapon(int32_t turret, VehicleTurret& state, const TurretSpec& entry) {
    if (!state.weapon)
        return;
    const Ogre::Quaternion world = getTurretWorldOrientation(turret);
    state.weapon->setOrientation(world * state.mountRotation);
    // The recoil and the weapon offset follow the turret's rotation; mountRotation turns the
    // weapon but does not move it.
    state.weapon->setPosition(getTurretOrigin(turret) +
                              world * (state.recoilOffset * Ogre::Vector3::UNIT_Z + entry.weaponOffset));
}

// The chains below stop after as many links as there are turrets, so that
// a definition whose parents loop cannot hang the step.
Ogre::Quaternion Vehicle::getTurretWorldOrientation(int32_t turret) const {
    Ogre::Quaternion q = Ogre::Quaternion::IDENTITY;
    const size_t count = mSpec ? std::min(mTurrets.size(), mSpec->turrets.size()) : 0;
    for (size_t links = 0; turret >= 0 && size_t(turret) < count && links < count; ++links) {
        q = mTurrets[size_t(turret)].rotation * q;
        turret = mSpec->turrets[size_t(turret)].parent_turret_index;
    }
    return mOrientation * q;
}

Ogre::Vector3 Vehicle::turretPointToWorld(int32_t turret, const Ogre::Vector3& point) const {
    Ogre::Vector3 v = point;
    const size_t count = mSpec ? std::min(mTurrets.size(), mSpec->turrets.size()) : 0;
    for (size_t links = 0; turret >= 0 && size_t(turret) < count && links < count; ++links) {
        // A point turns with its turret first, and then the offset moves it into the parent's
        // frame. With a quarter turn about y and offset (0, 2, 0), the point (0, 0, 1) becomes (1,
        // 2, 0).
        v = mTurrets[size_t(turret)].rotation * v + mSpec->turrets[size_t(turret)].turretOffset;
        turret = mSpec->turrets[size_t(turret)].parent_turret_index;
    }
    return mPosition + mOrientation * v;
}

// Rotating the zero point changes nothing, so a turret's own rotation doesn't move its origin;
// only its parents' rotations do.
Ogre::Vector3 Vehicle::getTurretOrigin(int32_t turret) const {
    return turretPointToWorld(turret, Ogre::Vector3::ZERO);
}

// Follows the parents' present rotation but not the turret's own, so it gives the middle of the
// range wherever the turret points.
Ogre::Quaternion Vehicle::getTurretMidOrientation(int32_t turret) const {
    if (!mSpec || turret < 0 || size_t(turret) >= mSpec->turrets.size())
        return mOrientation;
    const TurretSpec& entry = mSpec->turrets[size_t(turret)];
    const Ogre::Quaternion parent =
        entry.parent_turret_index < 0 ? mOrientation : getTurretWorldOrientation(entry.parent_turret_index);
    return parent * entry.midRotation;
}

bool Vehicle::canTurretAimAt(int32_t turret, const Ogre::Vector3& target) const {
    const Weapon* weapon = getTurretWeapon(turret);
    // The cast makes a negative index huge, so this test rejects it too.
    if (!weapon || !mSpec || size_t(turret) >= mSpec->turrets.size())
        return false;
    const TurretSpec& entry = mSpec->turrets[size_t(turret)];
    if (!entry.limited)
        return true;
    const Ogre::Vector3 d = turretPlaneDirection(target - weapon->getPosition());
    // Strictly greater: a target exactly on the edge of the range does not count as within aim.
    return d.dotProduct(getTurretMidOrientation(turret) * Ogre::Vector3::UNIT_Z) > entry.rotationRange;
}

// Throws on a bad index, and hasTurretTurned with it, whereas the trigger query below answers
// false.
const VehicleTurret& Vehicle::getTurret(int32_t turret) const {
    if (turret < 0 || size_t(turret) >= mTurrets.size())
        throw std::out_of_range("vehicle turret " + std::to_string(turret));
    return mTurrets[size_t(turret)];
}

// Tells of the latest updateTurrets, which clears the flag for armed turrets before turning them.
bool Vehicle::hasTurretTurned(int32_t turret) const {
    return getTurret(turret).turned;
}

bool Vehicle::isTurretTriggerDown(int32_t turret) const {
    if (turret < 0 || size_t(turret) >= mTurretControls.size())
        return false;
    return mTurretControls[size_t(turret)].trigger.isDown();
}

// --- Seats through the turrets

Ogre::Vector3 Vehicle::getSeatPosition(int32_t seat) const {
    if (seat < 0 || seat >= getSeatCount())
        return mPosition;
    const VehicleSlot& slot = mSlots[size_t(seat)];
    // The seat moves with the whole chain of turrets it is attached to; a negative turret index
    // fixes it to the hull.
    return turretPointToWorld(slot.attached_on_turret, slot.seated.position);
}

Ogre::Quaternion Vehicle::getSeatOrientation(int32_t seat) const {
    if (seat < 0 || seat >= getSeatCount())
        return mOrientation;
    // Leaves out the seat's own rotation, which only getSlotDirection adds.
    return getTurretWorldOrientation(mSlots[size_t(seat)].attached_on_turret);
}

Ogre::Vector3 Vehicle::getSlotDirection(int32_t seat) const {
    if (seat < 0 || seat >= getSeatCount())
        return mOrientation * Ogre::Vector3::UNIT_Z;
    const VehicleSlot& slot = mSlots[size_t(seat)];
    return (getTurretWorldOrientation(slot.attached_on_turret) * slot.seated.rotation) * Ogre::Vector3::UNIT_Z;
}
