// The hooks through which the world acts on a vehicle's body: support point
// contacts, impacts, roof contacts, water state, rest and freezing.

#include "items/Vehicle.h"

#include "app/headless/AuralManagerInterface.h"
#include "app/headless/VisualObject.h"
#include "core/physics/ParticleSystem.h"
#include "definitions/VehicleSpec.h"
#include "game/facets/GameServices.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <OgreMath.h>

#include <algorithm>
#include <cmath>

namespace {

// Serves two tests on a sleeping body: how far a tire's height may differ from its contact, and
// how weak an impact may be, before the body is woken.
const float BODY_REST_THRESHOLD = 0.0005f;
const float IMPACT_SOUND_COOLDOWN = 0.3f;
const int DEEP_WATER_SOUND = 62;
// Above this the body keeps falling awake.
const float REST_TEST_HEIGHT = 10.0f;

}  // namespace

// Indices below the tire count read the live particle. The next four go round the top face: with
// four tires, 4 is low x and low z, 5 high x and low z, 6 high x and high z, 7 low x and high z.
// Larger indices are clamped to the last corner; a negative one must not be passed.
Ogre::Vector3 Vehicle::getSupportPoint(int32_t index) const {
    const int32_t n = getTireCount();
    if (index < n)
        return mTires[size_t(index)].particle->position();
    const Ogre::Vector3& lo = mBoundingBox.getMinimum();
    const Ogre::Vector3& hi = mBoundingBox.getMaximum();
    // The top face pulled in to three quarters.
    Ogre::Vector3 local;
    switch (std::min(index - n, 3)) {
    case 0:
        local = Ogre::Vector3(lo.x * 0.75f, hi.y, lo.z * 0.75f);
        break;
    case 1:
        local = Ogre::Vector3(hi.x * 0.75f, hi.y, lo.z * 0.75f);
        break;
    case 2:
        local = Ogre::Vector3(hi.x * 0.75f, hi.y, hi.z * 0.75f);
        break;
    default:
        local = Ogre::Vector3(lo.x * 0.75f, hi.y, hi.z * 0.75f);
        break;
    }
    // The corner is only as fresh as mTransform, unlike the tire points, which follow their
    // particles at once.
    return mTransform * local;
}

void Vehicle::pushSupportPoint(int32_t index, const Ogre::Vector3& impulse) {
    if (index < 0 || index >= getSupportPointCount())
        return;
    const float strength = impulse.length();
    // Written as a negation so that a NaN length is turned away too, before the division below.
    if (!(strength > 1e-8f))
        return;
    applyImpact(getSupportPoint(index), impulse / strength, strength, 0.0f, 1.0f, false);
}

Ogre::Vector3 Vehicle::getSupportPointVelocity(int32_t index) const {
    if (index < getTireCount())
        return mTires[size_t(index)].particle->velocity();
    // The upper points have no particle of their own here, so they share the mean tire velocity,
    // without any part from the body's turning.
    return getVelocity();
}

void Vehicle::resolveSupportContact(int32_t index, const Ogre::Vector3& contact, const Ogre::Vector3& normal,
                                    uint32_t surface, float& out) {
    if (index < getTireCount()) {
        VehicleTire& tire = mTires[size_t(index)];
        Verlet::Particle* particle = tire.particle;
        const Ogre::Vector3 velocity = particle->velocity();
        const Ogre::Vector3 position = particle->position();
        // A sleeping body whose tire is still at the contact height is left alone; otherwise
        // ordinary ground contact would keep waking it.
        if (!isAtRest() || std::fabs(position.y - contact.y) > BODY_REST_THRESHOLD) {
            // Without friction the tire is pushed along the normal by the height gap, so a slope
            // also moves it sideways. With friction only its height changes and it holds its place
            // in x and z.
            if (getTireFriction(surface) <= 0.0f)
                particle->displace(normal * std::fabs(contact.y - position.y));
            else
                particle->setPosition(Ogre::Vector3(position.x, contact.y, position.z));
            wakeBody();
        }
        tire.contactTimer = 0.1f;
        tire.surface = surface;
        // Uses the velocity read before the correction. Falling at 0.2 onto level ground gives
        // 0.2; a tire moving away from the surface gives a negative value.
        out = -normal.dotProduct(velocity);
        return;
    }
    const Ogre::Vector3 point = getSupportPoint(index);
    const float depth = (contact - point).length();
    applyImpact(point, normal, depth, getTireFriction(surface), -1.0f, false);
    out = depth;
    // Keyed by support point, so a repeated contact restarts that point's time instead of adding
    // an entry.
    if (mActive && !mBroken && mSpec)
        mTopHitContacts[index] = mSpec->top_hit_tracking_time;
}

void Vehicle::applyImpact(const Ogre::Vector3& point, const Ogre::Vector3& direction, float strength,
                          float friction, float preserveFactor, bool usePreserveSetting) {
    if (!mParticleSystem || (isAtRest() && strength < BODY_REST_THRESHOLD))
        return;
    if (preserveFactor < 0.0f)
        preserveFactor = 0.8f;
    wakeBody();
    Verlet::ParticleSystem& body = *mParticleSystem;
    // Counted before the probe is added, so that the probe is not joined to itself.
    const size_t count = body.particles().size();
    // A temporary point joined to the whole body takes the push; relaxing
    // spreads it over the body.
    Verlet::Particle* probe = body.addParticle(point, 1.0f);
    const float responseFactor = mSpec ? mSpec->collision_response_factor : 1.0f;
    Verlet::Stick* sticks[16];
    const size_t stickCount = std::min(count, size_t(16));
    for (size_t i = 0; i < stickCount; ++i)
        sticks[i] = body.addStickAtCurrentLength(probe, body.particles()[i].get());
    probe->displace(direction * strength * responseFactor);
    Ogre::Vector3 before[6];
    const size_t tireCount = std::min(mTires.size(), size_t(6));
    for (size_t i = 0; i < tireCount; ++i)
        before[i] = mTires[i].particle->position();
    body.relaxConstraints();
    // The sticks end at the probe, so they are removed before it.
    for (size_t i = 0; i < stickCount; ++i)
        body.removeStick(sticks[i]);
    body.removeParticle(probe);
    const float circumference = 2.0f * Ogre::Math::PI * mTireRadius;
    for (size_t i = 0; i < tireCount; ++i) {
        const Ogre::Vector3 moved = mTires[i].particle->position() - before[i];
        // Turns the shift along the rolling direction into revolutions: with a radius of 0.35 the
        // circumference is about 2.2, so a shift of 0.22 adds 0.1 to the spin.
        mTires[i].spin += moved.dotProduct(getTireDirection(int32_t(i))) / circumference;
    }
    const float keep = usePreserveSetting && mSpec ? mSpec->preserve_motion_on_impact_factor : 1.0f;
    dampTires(keep * preserveFactor, direction);
    // At friction 1 each particle is set back by 15 % of its velocity; at 0 nothing changes.
    for (const auto& particle : body.particles())
        particle->displace(-particle->velocity() * friction * 0.15f);
    mLastImpactPoint = point;
    mLastImpactEnd = point + direction * strength * 5.0f;
    if (mImpactSoundTimer < 0.0f && strength > 0.1f) {
        // Loudness rises from 0.18 just above strength 0.1 to 0.6 at 0.2 and beyond; 0.15 gives
        // 0.39.
        const float loudness = 0.6f * (0.3f + 0.7f * std::min(1.0f, (strength - 0.1f) / 0.1f));
        if (mGame && mSpec) {
            if (Aural::ManagerInterface* aural = mGame->getAuralManager())
                aural->playSoundAt(mSpec->sounds.pickSound(VehicleSpec::HIT_SOUND_KEY), point, loudness, -1.0f);
        }
        mImpactSoundTimer = IMPACT_SOUND_COOLDOWN;
    }
}

void Vehicle::setWaterState(int32_t state) {
    // Stored before the checks, so the state is kept even when there is no body or definition to
    // apply it to.
    mWaterState = state;
    if (!mParticleSystem || !mSpec || state < WATER_DRY || state > WATER_SHALLOW)
        return;
    const bool dry = state == WATER_DRY;
    const Ogre::Vector3 gravity(0.0f, dry ? mSpec->gravity : mSpec->gravity_in_water, 0.0f);
    for (const auto& particle : mParticleSystem->particles()) {
        particle->setAcceleration(gravity);
        particle->setDamping(dry ? 1.0f : 0.99f);
    }
    if (mVisualObject) {
        if (dry)
            mVisualObject->onGround();
        else
            mVisualObject->onWater();
    }
    // The old state is not compared, so each call with WATER_DEEP plays the sound again.
    if (state == WATER_DEEP && mGame) {
        if (Aural::ManagerInterface* aural = mGame->getAuralManager())
            aural->playSoundAt(DEEP_WATER_SOUND, mPosition, 0.8f, -1.0f);
    }
}

void Vehicle::updateRestState() {
    if (!mParticleSystem || isAtRest())
        return;
    if (mWaterState == WATER_DRY && mGame) {
        const float ground = mGame->getBlockGrid().getGroundHeightWithObject(mPosition, nullptr, nullptr);
        // At height 12 over ground at 1 the gap is 11, so the rest test is skipped and the body
        // stays awake in mid-air. In water the height does not matter.
        if (mPosition.y - ground > REST_TEST_HEIGHT)
            return;
    }
    mParticleSystem->updateRestState();
}

void Vehicle::updateFrozenState() {
    const bool wasFrozen = mFrozen;
    mFrozen = false;
    if (mGame) {
        const BlockGrid& grid = mGame->getBlockGrid();
        // The stored position starts as NaN, which is unequal to everything, so the first call
        // always looks the block up.
        if (mPosition != mFrozenTestPosition) {
            const WorldBlock* block = grid.getBlockAt(mPosition);
            mFrozenTestBlockIndex = block ? grid.getBlockIndex(block) : -1;
            mFrozenTestPosition = mPosition;
        }
        if (mFrozenTestBlockIndex >= 0 && !grid.isBlockActive(size_t(mFrozenTestBlockIndex)))
            mFrozen = !hasOccupant();
    }
    // Thawing wakes the body, so that it does not stay asleep once it takes part in the world
    // again.
    if (wasFrozen && !mFrozen)
        wakeBody();
}
