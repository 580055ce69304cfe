// The vehicle's per-frame step: timers, self-destruction, water, the drive
// that turns throttle and steering into tire spin, and the repairer search.

#include "items/Vehicle.h"

#include "app/headless/VisualObject.h"
#include "core/physics/ParticleSystem.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "game/facets/GameServices.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "world/DisplayOffset.h"
#include "world/BlockGrid.h"

#include <OgreMath.h>

#include <algorithm>
#include <cmath>

namespace {

// Wheel and ground speeds (per step) below this count as standing.
const float STANDING_SPEED = 0.015f;
// Spin lost per second, as it is multiplied by the step time.
const float ROLLING_LOSS = 0.01f;
// Applied once per step without regard to dt, so the loss per second depends on the step rate.
const float TRACK_IDLE_KEEP = 0.985f;
// The float just below 0.4: the drive curve's floor.
const float DRIVE_CURVE_FLOOR = 0.39999998f;
const float REPAIRER_SEARCH_INTERVAL = 3.0f;
const float BODY_PUSH_THRESHOLD = 0.0005f;

// Without a spin limit (a definition without a top speed) every spin is at
// it: the curve's floor.
float driveCurve(float spin, float limit) {
    if (!(limit > 0.0f))
        return DRIVE_CURVE_FLOOR;
    // The drive falls in a straight line as the spin nears its limit: full at a standstill, 0.7 at
    // half the limit and 0.4 at the limit. Capping k keeps faster spins at the floor.
    const float k = std::min(std::fabs(spin), limit);
    return (1.0f - k / limit) * 0.6f + DRIVE_CURVE_FLOOR;
}

}  // namespace

// Uses the normal health path with no attacker, so the destroy events and effects still run but no
// one is credited.
void Vehicle::destroyItself() {
    setHealth(-1.0f, nullptr);
}

// The order of the stages matters: destruction checks and timers come first and run even when
// frozen, then input, tire forces, tire spin, the particle step and the transform. Turrets and
// occupants are updated even while the body sleeps.
void Vehicle::update(float dt) {
    if (!mSpec || !mParticleSystem)
        return;
    scaleOrZeroLargeVector(mDisplayOffset);
    relaxOrientationTowardIdentity(mDisplayRotation);

    // The water state is the one the previous step left.
    if (!mBroken) {
        if (!mSpec->can_steer_in_water && mWaterState == WATER_DEEP) {
            destroyItself();
        } else if (!mSpec->can_steer_on_ground && mWaterState == WATER_DRY && !mTires.empty() &&
                   (mTires.front().contactTimer > 0.0f || mTires.back().contactTimer > 0.0f)) {
            destroyItself();
        }
    }
    if (mAttachedEffect)
        mAttachedEffect->update(dt);

    // A slave does not count down the time to live and does not search for repairers. The
    // unsteerable timer below runs on both sides.
    const bool slave = mGame && mGame->isSlaveMode();
    if (!slave && !mBroken && mTimeToLive >= 0.0f) {
        mTimeToLive -= dt;
        if (mTimeToLive < 0.0f)
            destroyItself();
    }
    // Time passes only while health is too low to steer, so a repair pauses the countdown without
    // refilling it here. A timer that starts negative disables this. destroy later credits the
    // time spent to the remove timer.
    if (!mBroken && mHealth < mSpec->min_health_to_steer && mUnsteerableTimeToLive >= 0.0f) {
        mUnsteerableTimeToLive -= dt;
        if (mUnsteerableTimeToLive < 0.0f)
            destroyItself();
    }
    if (mAiPickPreventionTimer >= 0.0f)
        mAiPickPreventionTimer -= dt;
    if (mFrozen)
        return;

    if (!mBroken && mActive)
        updateTopHits(dt);

    // Clearing the input before the sleep test lets an abandoned vehicle come to rest; a throttle
    // left behind by the last driver would keep it awake.
    if (isDriverSeatEmpty()) {
        mControlInput.x = 0.0f;
        mControlInput.z = 0.0f;
        setAuxButton(false);
        setLimiterButton(false);
    }

    const bool sleeping =
        isAtRest() && Ogre::Vector3(mControlInput.x, 0.0f, mControlInput.z).length() <= 0.001f;
    if (!sleeping) {
        updateWaterState();
        for (size_t i = 0; i < mTires.size(); ++i) {
            VehicleTire& tire = mTires[i];
            const int32_t index = int32_t(i);
            // A vehicle made only for water falls under the ground rules once broken, so its wreck
            // is no longer handled as floating.
            const bool onGroundRules = mSpec->can_steer_on_ground || (mSpec->can_steer_in_water && mBroken);
            if (onGroundRules) {
                if (tire.contactTimer > 0.0f && mWaterState != WATER_DEEP)
                    updateTireOnGround(index);
            } else if (mSpec->can_steer_in_water) {
                if (mWaterState == WATER_DRY)
                    updateTireOnGround(index);
                else
                    updateTireInWater(index);
            }
            // Contact time only passes while the body moves.
            if (tire.contactTimer > 0.0f && !isAtRest())
                tire.contactTimer -= dt;
        }
        // Runs as a second pass, so the forces of all tires above are worked out from the previous
        // step's spins and not from a mix of old and new ones.
        for (size_t i = 0; i < mTires.size(); ++i) {
            VehicleTire& tire = mTires[i];
            // A water-only vehicle lying on dry ground gets no drive.
            if (mSpec->can_steer_in_water && !mSpec->can_steer_on_ground && mWaterState == WATER_DRY) {
                tire.spin = 0.0f;
                tire.slip = 1.0f;
            } else if (mLocked || mBroken || mHealth < mSpec->min_health_to_steer) {
                tire.spin = 0.0f;
            } else {
                driveTire(tire, int32_t(i), dt);
            }
        }
        float meanSlip = 0.0f;
        for (const VehicleTire& tire : mTires)
            meanSlip += tire.slip;
        // The divisor is at least 1, so a vehicle without tires does not divide by zero.
        meanSlip /= float(std::max<size_t>(mTires.size(), 1));
        // Evens the slip out between the tires while keeping the mean: slips of 1 and 0 become 0.8
        // and 0.2.
        for (VehicleTire& tire : mTires)
            tire.slip = 0.6f * tire.slip + 0.4f * meanSlip;
        // The particles move first, because the transform is then refreshed for the positions they
        // reached.
        mParticleSystem->update(dt);
        updateTransform();
        for (VehicleTire& tire : mTires)
            tire.spinAngle += tire.spin * Ogre::Math::PI;
        if (!mBroken && mSpec->can_steer_in_water &&
            (mWaterState == WATER_DEEP || mWaterState == WATER_SHALLOW)) {
            for (size_t i = 0; i < mTires.size(); ++i)
                liftTireInWater(int32_t(i));
        }
    }
    updateTurrets(dt);
    for (const VehicleSlot& slot : mSlots) {
        if (slot.hasPerson())
            slot.occupant->setSmoothingOffset(mDisplayOffset);
    }

    if (mImpactSoundTimer >= 0.0f)
        mImpactSoundTimer -= dt;
    if (slave)
        return;
    mRepairerSearchTimer -= dt;
    if (mRepairerSearchTimer < 0.0f) {
        findRepairer();
        mRepairerSearchTimer = REPAIRER_SEARCH_INTERVAL;
    }
}

// Destroys the vehicle when at least two top contacts last together for the set time. Dropping
// below two refills the timer, so separate short touches do not add up. Each contact also has its
// own time left and is erased when that runs out.
void Vehicle::updateTopHits(float dt) {
    if (mSpec->destroy_on_top_hit && mTopHitContacts.size() >= 2) {
        mTopHitDestroyTimer -= dt;
        if (mTopHitDestroyTimer < 0.0f) {
            destroyItself();
            mTopHitContacts.clear();
        }
    } else {
        mTopHitDestroyTimer = mSpec->destroy_on_top_hit_time;
    }
    for (auto entry = mTopHitContacts.begin(); entry != mTopHitContacts.end();) {
        entry->second -= dt;
        if (entry->second < 0.0f)
            entry = mTopHitContacts.erase(entry);
        else
            ++entry;
    }
}

// With the water level at 2 and a maximum depth of 1, a height of 0.5 is deep, 1.5 is shallow and
// 2 is dry. Without a game the level is taken as 2. setWaterState is called only on a change.
void Vehicle::updateWaterState() {
    const float water = mGame ? mGame->getBlockGrid().getWaterLevel(mPosition) : 2.0f;
    int32_t state = WATER_DRY;
    if (water - mMaxWaterDepth > mPosition.y)
        state = WATER_DEEP;
    else if (water > mPosition.y)
        state = WATER_SHALLOW;
    if (state != mWaterState)
        setWaterState(state);
}

// Chooses between driving, coasting and braking one tire. The reference speed tells which way it
// is going: the wheel's own speed, or for tracked vehicles the speed of the ground under it.
// effective is the throttle this tire gets after steering, and brake is the share of spin removed
// when the two oppose each other.
void Vehicle::driveTire(VehicleTire& tire, int32_t index, float dt) {
    const float circumference = 2.0f * Ogre::Math::PI * mTireRadius;
    const float ground = getTireGroundSpeed(index);
    const float wheel = tire.spin * circumference;
    const float throttle = mControlInput.z;
    const float steering = mControlInput.x;
    float reference = wheel;
    float effective = throttle;
    float brake = 1.0f;
    if (mSpec->tracked) {
        const float speed = getVelocity().length();
        reference = ground;
        if (speed < 0.05f && std::fabs(throttle) < 0.01f && std::fabs(ground) > 0.01f) {
            // A standing tracked vehicle holds itself still.
            effective = ground > 0.0f ? -1.0f : 1.0f;
        } else if (speed > 0.05f && throttle > 0.01f && ground < -0.01f) {
            // The throttle opposes the roll. Once the ground speed is beyond the standing speed,
            // the opposite signs lead to the braking branch below, and with brake still 1 the spin
            // drops to zero at once.
            effective = 1.0f;
        } else if (speed > 0.05f && throttle < -0.01f && ground > 0.01f) {
            effective = -1.0f;
        } else {
            // Steering by tracks: the inner side runs against the outer.
            brake = std::fabs(steering) > 0.01f ? std::fabs(steering) : 1.0f;
            // Steering above 0.01 makes tires 1, 3 and 5 the inner side, steering below -0.01
            // makes it 0, 2 and 4. Rolling forward with throttle 1 and steering 0.3, the inner
            // tires keep 0.7 of their spin each step; from a standstill they run backwards, so the
            // vehicle turns on the spot.
            const bool leftSide = index == 0 || index == 2 || index == 4;
            const bool inner = (steering > 0.01f && !leftSide) || (steering < -0.01f && leftSide);
            if (!inner)
                effective = throttle;
            else if (std::fabs(throttle) > 0.01f)
                effective = -throttle;
            else if (ground > STANDING_SPEED)
                effective = -1.0f;
            else if (ground < -STANDING_SPEED)
                effective = 1.0f;
            else
                effective = 0.0f;
        }
    }
    // A tire that is clearly moving must be braked before it can reverse. An untracked wheel with
    // opposing throttle loses all its spin in this step and picks up the other direction from the
    // next. An effective throttle of zero goes to the accelerating branch, where only the losses
    // act, so the tire coasts.
    if (reference >= STANDING_SPEED) {
        if (effective >= 0.0f)
            accelerateTireForward(tire, index, dt, effective, wheel);
        else
            tire.spin *= 1.0f - brake;
    } else if (reference <= -STANDING_SPEED) {
        if (effective <= 0.0f)
            accelerateTireReverse(tire, dt, effective);
        else
            tire.spin *= 1.0f - brake;
    } else if (effective < 0.0f) {
        accelerateTireReverse(tire, dt, effective);
    } else if (effective > 0.0f) {
        accelerateTireForward(tire, index, dt, effective, wheel);
    } else {
        tire.spin *= 1.0f - brake;
    }
}

// Spins the tire forward for one step: losses first, then drive weakened by driveCurve unless the
// limiter holds it back. wheelSpeed is the distance per step the caller worked out from the spin
// before this change.
void Vehicle::accelerateTireForward(VehicleTire& tire, int32_t index, float dt, float throttle, float wheelSpeed) {
    const float circumference = 2.0f * Ogre::Math::PI * mTireRadius;
    const float ground = getTireGroundSpeed(index);
    float spin = tire.spin;
    // A nearly still wheel on moving ground takes the ground's speed.
    if (std::fabs(wheelSpeed) <= STANDING_SPEED && std::fabs(ground) > STANDING_SPEED)
        spin = std::max(std::min(ground / circumference, mMaxSpinRate), mReverseSpinRate);
    spin -= ROLLING_LOSS * dt;
    // Stored before the drive is added because isTireOverLimiter reads tire.spin.
    tire.spin = spin;
    if (mSpec->tracked && std::fabs(throttle) <= 0.01f)
        spin *= TRACK_IDLE_KEEP;
    if (!isTireOverLimiter(tire, dt))
        spin += mAccelerationRate * throttle * driveCurve(spin, mMaxSpinRate) * dt;
    // The lower bound of zero keeps rolling loss from turning a coasting wheel backwards; the
    // upper one is needed because the curve still gives 0.4 of the drive at top speed.
    tire.spin = std::max(std::min(spin, mMaxSpinRate), 0.0f);
}

// Mirror of the forward case for negative spin: the loss is added, pulling the spin up towards
// zero, and the result stays between mReverseSpinRate and zero. driveCurve needs a positive limit,
// hence the absolute value.
void Vehicle::accelerateTireReverse(VehicleTire& tire, float dt, float throttle) {
    float spin = tire.spin + ROLLING_LOSS * dt;
    tire.spin = spin;
    if (mSpec->tracked && std::fabs(throttle) <= 0.01f)
        spin *= TRACK_IDLE_KEEP;
    if (!isTireOverLimiter(tire, dt))
        spin += mAccelerationRate * throttle * driveCurve(spin, std::fabs(mReverseSpinRate)) * dt;
    tire.spin = std::min(std::max(spin, mReverseSpinRate), 0.0f);
}

// Over the limit only the drive is withheld; the spin is not cut, so the tire slows through its
// losses. A negative limiter speed in the definition means there is no limiter.
bool Vehicle::isTireOverLimiter(const VehicleTire& tire, float dt) const {
    if (!mLimiterButton.isDown() || !mSpec || mSpec->max_limiter_speed < 0.0f)
        return false;
    // Turns a speed per second into turns per step, the unit of spin: a speed of 10, a step of
    // 0.02 and a radius of 0.5 give about 0.064.
    const float limit = mSpec->max_limiter_speed * dt / (2.0f * Ogre::Math::PI * mTireRadius);
    return tire.spin > limit || tire.spin < -limit;
}

// Shifts the last two particles by the same amount, so at least two must exist. At rest, a
// horizontal push at or below the threshold is dropped, so that tiny nudges do not keep waking the
// body; the vertical part is not counted.
void Vehicle::pushBody(const Ogre::Vector3& push) {
    if (!mParticleSystem || mParticleSystem->particles().size() < 2)
        return;
    if (isAtRest() && std::fabs(push.x) + std::fabs(push.z) <= BODY_PUSH_THRESHOLD)
        return;
    const auto& particles = mParticleSystem->particles();
    particles[particles.size() - 1]->displace(push);
    particles[particles.size() - 2]->displace(push);
    wakeBody();
}

// Finds the faction of the first able character in reach who holds a repair tool. The result is
// reset first, so an undamaged or frozen vehicle, or one with nobody near, is left with -1.
void Vehicle::findRepairer() {
    mRepairerFaction = -1;
    if (mFrozen || !mGame || mHealth >= mMaxHealth)
        return;
    mNearCharacters.clear();
    mGame->getBlockGrid().getCharactersNearBlock(mGame->getBlockGrid().getBlockAt(mPosition), mNearCharacters, true);
    const Ogre::Vector3 size = mBoundingBox.isFinite() ? mBoundingBox.getSize() : Ogre::Vector3::ZERO;
    // Twice the longer horizontal side, measured from the vehicle's position: a box of 3 by 6
    // gives a reach of 12. A box that is not finite gives 0, and then nobody qualifies.
    const float reach = 2.0f * std::max(size.x, size.z);
    for (Character* character : mNearCharacters) {
        if (character->isDead() || character->isWounded())
            continue;
        Weapon* weapon = character->getCurrentWeapon();
        if (!weapon || !weapon->getSpec() || !weapon->getSpec()->isRepairTool())
            continue;
        const Ogre::Vector3 offset = character->getPosition() - mPosition;
        if (Ogre::Vector2(offset.x, offset.z).length() < reach) {
            mRepairerFaction = character->getFactionId();
            return;
        }
    }
}
