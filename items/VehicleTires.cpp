// What happens between a vehicle's tire and the ground or the water in one
// step, and how tires react to impacts.

#include "items/Vehicle.h"

#include "app/headless/VisualEffectSystemInterface.h"
#include "app/headless/VisualObject.h"
#include "core/RandomGenerator.h"
#include "core/physics/ParticleSystem.h"
#include "definitions/Result.h"
#include "definitions/VehicleSpec.h"
#include "game/facets/GameServices.h"
#include "world/SurfaceRegistry.h"

#include <OgreMath.h>

#include <algorithm>
#include <cmath>

namespace {

// Moves of a sleeping body under this (|x| + |z|) are dropped.
const float TIRE_REST_THRESHOLD = 0.0005f;
// Steering input beyond this, to either side, makes a tire on the ground slip at any speed.
const float TIRE_STEER_SLIP = 0.35f;
// A tire moving faster than this per step raises dust and skids.
const float TIRE_EFFECT_SPEED = 0.025f;
// Distance per step. On the ground a tire this slow is damped further; in water it is the least
// wheel speed that opposite throttle brakes.
const float TIRE_STANDING_SPEED = 0.015f;
// World height below which liftTireInWater raises a tire.
const float WATER_LIFT_HEIGHT = 1.5f;

// amount / M, a share of the top speed M. A definition may give a vehicle no
// top speed: it cannot move, so it counts as standing and the caller names
// the share a standing vehicle has.
float perTopSpeed(float amount, float maxSpeed, float standing) {
    return maxSpeed > 0.0f ? amount / maxSpeed : standing;
}

// Leaves y out, so a purely vertical move counts as zero against the rest threshold.
float flatMove(const Ogre::Vector3& move) {
    return std::fabs(move.x) + std::fabs(move.z);
}

}  // namespace

// Only the present position changes. The old one stays, so the move also becomes part of the
// particle's velocity. A sleeping body ignores small moves; a larger one wakes it.
void Vehicle::moveParticle(Verlet::Particle* particle, const Ogre::Vector3& position) {
    if (isAtRest() && flatMove(position - particle->position()) <= TIRE_REST_THRESHOLD)
        return;
    particle->setPosition(position);
    wakeBody();
}

void Vehicle::displaceParticle(Verlet::Particle* particle, const Ogre::Vector3& offset) {
    if (isAtRest() && flatMove(offset) <= TIRE_REST_THRESHOLD)
        return;
    particle->displace(offset);
    wakeBody();
}

float Vehicle::getTireGroundSpeed(int32_t index) const {
    return mTires[size_t(index)].particle->velocity().dotProduct(getTireDirection(index));
}

float Vehicle::getTireFriction(uint32_t surface) const {
    return getSurfaceFriction(int32_t(surface)) + (mSpec ? mSpec->friction_offset : 0.0f);
}

float Vehicle::getTireDrag(uint32_t surface) const {
    return getSurfaceDrag(int32_t(surface)) + (mSpec ? mSpec->drag_offset : 0.0f);
}

// Asks the visual object only while field of view is enabled; otherwise, or without a visual
// object, the vehicle counts as visible.
bool Vehicle::isVisible() const {
    if (mGame && mGame->isFovEnabled() && mVisualObject)
        return mVisualObject->isVisible();
    return true;
}

// Works in stages: raise or fade the tire's slip, blend wheel and ground speed into a contact
// speed, move the particle by it, then play effects. Speeds are distances per step. It needs mSpec
// to be set, and later stages use the slip and particle position left by earlier ones.
void Vehicle::updateTireOnGround(int32_t index) {
    VehicleTire& tire = mTires[size_t(index)];
    Verlet::Particle* particle = tire.particle;
    const Ogre::Vector3 velocity = particle->velocity();
    const float maxSpeed = mMaxStepSpeed;
    const float friction = getTireFriction(tire.surface);
    const float drag = getTireDrag(tire.surface);
    const Ogre::Vector3 direction = getTireDirection(index);
    const float ground = velocity.dotProduct(direction);
    // The vertical motion that rolling does not explain.
    const float rise = velocity.y - ground * direction.y;
    // Spin is in turns per step, so the circumference turns it into distance: radius 0.5 and spin
    // 0.05 give about 3.14 * 0.05 = 0.157 per step.
    const float circumference = 2.0f * Ogre::Math::PI * mTireRadius;
    const float wheel = tire.spin * circumference;
    float speed = velocity.length();

    const bool steeredHard = std::fabs(mControlInput.x) > TIRE_STEER_SLIP;
    const float comparedWheel = steeredHard ? 0.96f * wheel : wheel;
    // Without hard steering a tire slips when it moves clearly faster than its wheel turns: at
    // speed 0.20 and wheel 0.18, 0.19 > 0.18 slips, while wheel 0.195 still grips.
    const bool slipping = steeredHard || 0.95f * speed > std::fabs(wheel);
    if (slipping) {
        // Grip works out as 2 * friction² * (1 - speed / maxSpeed), so it shrinks towards top
        // speed, and the floor of 0.01 keeps the division below finite. With friction 0.5, speed
        // 0.2, top speed 0.4 and wheel 0.1, grip is 0.25 and the amount 0.1 / 0.25 = 0.4, or 0.2
        // for a tracked vehicle.
        const float room = 0.6f * friction * (maxSpeed - std::min(speed, maxSpeed));
        const float grip = std::max(perTopSpeed(room, maxSpeed, 0.6f * friction) * (10.0f / 3.0f * friction), 0.01f);
        float amount = std::min(std::fabs(speed - std::fabs(comparedWheel)) / grip, 1.0f);
        if (mSpec->tracked)
            amount *= 0.5f;
        // New slip never lowers what is already there; only the fading below does.
        tire.slip = std::max(tire.slip, amount);
    }
    speed = std::min(speed, maxSpeed);
    if (slipping) {
        // Slip fades more slowly at speed. With friction 0.3, d is 1 and the factor runs from 0.98
        // at a standstill to 0.998 at top speed. Lower friction raises d, and the caps at 1 keep
        // the fading from turning into growth.
        const float d = 1.0f + 0.06f * (0.3f - friction);
        const float hi = std::min(0.998f * d, 1.0f);
        const float lo = std::min(0.98f * d, 1.0f);
        tire.slip *= lo + perTopSpeed((hi - lo) * speed, maxSpeed, 0.0f);
    } else {
        tire.slip *= 0.998f;
    }

    float contact;
    if (mSpec->tracked) {
        contact = wheel;
    } else {
        // On slippery ground the wheel takes on part of the ground speed: friction 0.1 gives 0.9
        // of the wheel and 0.1 of the ground, while from friction 0.2 up the wheel alone counts.
        const float q = std::min(friction + 0.8f, 1.0f);
        contact = q * wheel + (1.0f - q) * ground;
        if (tire.slip > 0.5f) {
            // Strong slip drags the wheel slightly towards the ground speed: a share of 0.005 at
            // slip 0.75 and 0.01 at slip 1.
            const float m = (tire.slip - 0.5f) * 2.0f * 0.01f;
            contact = m * ground + (1.0f - m) * contact;
        }
    }
    // Drag lowers the reachable speed both ways: drag 0.2 with top speed 0.5 keeps contact within
    // -0.4 and 0.4.
    contact = std::min(contact, (1.0f - drag) * maxSpeed);
    contact = std::max(contact, -maxSpeed * (1.0f - drag));
    // mReverseSpinRate is the lower bound. The spin is stored before the next blend, so that blend
    // moves the tire but does not change how fast its wheel turns.
    tire.spin = std::max(std::min(contact / circumference, mMaxSpinRate), mReverseSpinRate);
    if (!mSpec->tracked) {
        // The wheel's share is 2 * friction + 0.4, at most 1: friction 0.2 gives 0.8, and from 0.3
        // up the ground speed has no part.
        const float q = std::min(0.6f * friction * 10.0f / 3.0f + 0.4f, 1.0f);
        contact = q * contact + (1.0f - q) * ground;
    }

    // The target rolls on from the old position along the tire's direction and keeps the rise, but
    // has no sideways slide. Slip then decides how much of the particle's present position
    // survives: at 0.25 a quarter. The cap of 0.98 leaves even a fully slipping tire a little
    // hold.
    const Ogre::Vector3 target = particle->oldPosition() + direction * contact + Ogre::Vector3(0.0f, rise, 0.0f);
    const float keep = std::min(tire.slip, 0.98f);
    moveParticle(particle, target * (1.0f - keep) + particle->position() * keep);

    // Brakes the last creeping of a slipping tire. The velocity is read again because moveParticle
    // has just changed it. The fourth power confines this to slow motion: the factor is 1 at rest
    // and 0.0625 at half the top speed.
    if (std::fabs(contact) <= TIRE_STANDING_SPEED) {
        const Ogre::Vector3 now = particle->velocity();
        const float slow = perTopSpeed(maxSpeed - std::min(now.length(), maxSpeed), maxSpeed, 1.0f);
        displaceParticle(particle, -now * friction * tire.slip * (slow * slow * slow * slow));
    }

    if (!mActive || !isVisible())
        return;
    // The draws advance the shared generator: keep their order.
    const bool moving = particle->velocity().length() > TIRE_EFFECT_SPEED;
    const Ogre::Vector3 at = particle->position();
    const int32_t surface = int32_t(tire.surface);
    // The draw stands left of && so that it is made whether or not the tire moves.
    if (randomRange(0.0f, 1.0f) < 0.5f && moving)
        mSpec->driveEffects.play(mGame, HIT_TERRAIN, getSurfaceTagId(surface), at, Ogre::Vector3::UNIT_Y,
                                 getSurfaceColor(surface));
    const float r2 = randomRange(0.0f, 1.0f);
    if (!moving)
        return;
    if (r2 < 0.5f) {
        // Points up and away from the rolling direction; for a level direction along +z that is
        // (0, 0.71, -0.71).
        const Ogre::Vector3 slide = (Ogre::Vector3::UNIT_Y - direction).normalisedCopy();
        bool played = false;
        // The random threshold makes the effect likelier as slip grows: slip 0.975 passes about
        // half the time. The second draw is made only if no hard slide was played, so the two
        // effects don't overlap.
        if (tire.slip > randomRange(0.95f, 1.0f))
            played = mSpec->slideHardEffects.play(mGame, HIT_TERRAIN, getSurfaceTagId(surface), at, slide,
                                                  getSurfaceColor(surface));
        if (!played && tire.slip > randomRange(0.5f, 1.0f))
            mSpec->slideEffects.play(mGame, HIT_TERRAIN, getSurfaceTagId(surface), at, slide,
                                     getSurfaceColor(surface));
    }
    if (randomRange(0.0f, 1.0f) < 0.1f && mGame) {
        if (Visual::EffectSystemInterface* effects = mGame->getEffectSystem())
            effects->addTireMark(at, Ogre::Vector3::UNIT_Y, surface);
    }
}

// The counterpart of updateTireOnGround for water. Slip is held at 0.95 or more, so the wheel has
// little hold and the particle mostly drifts on.
void Vehicle::updateTireInWater(int32_t index) {
    VehicleTire& tire = mTires[size_t(index)];
    Verlet::Particle* particle = tire.particle;
    const Ogre::Vector3 velocity = particle->velocity();
    const float maxSpeed = mMaxStepSpeed;
    const Ogre::Vector3 direction = getTireDirection(index);
    const float ground = velocity.dotProduct(direction);
    const float rise = velocity.y - ground * direction.y;
    const float circumference = 2.0f * Ogre::Math::PI * mTireRadius;
    const float wheel = tire.spin * circumference;
    const float speed = std::min(velocity.length(), maxSpeed);

    // The fading factor runs from about 0.9915 at a standstill to about 1 at top speed.
    tire.slip = std::max(0.95f, tire.slip * (0.99147356f + perTopSpeed(0.008526444f * speed, maxSpeed, 0.0f)));
    // Moving water turns the wheel only when it outruns it. Otherwise the two are mixed nearly
    // evenly: wheel 0.2 and ground 0.1 give 0.1002 + 0.0499 = 0.1501.
    float push = 0.95f * ground;
    if (std::fabs(push) <= std::fabs(wheel))
        push = 0.501f * wheel + 0.499f * ground;
    float contact = tire.slip * wheel + (1.0f - tire.slip) * push;
    // In shallow water, or while the contact timer runs, the contact speed is held to 0.04 per
    // step either way, or to a lower top speed.
    if (mWaterState == WATER_SHALLOW || tire.contactTimer > 0.0f) {
        const float limit = std::min(maxSpeed, 0.04f);
        contact = Ogre::Math::Clamp(contact, -limit, limit);
    }
    tire.spin = std::min(contact / circumference, mMaxSpinRate);

    const Ogre::Vector3 target = particle->oldPosition() + direction * contact + Ogre::Vector3(0.0f, rise, 0.0f);
    // With slip at 0.95 or more, at most a twentieth of the target enters; at 1 the particle stays
    // where it is.
    const float keep = std::min(tire.slip, 1.0f);
    moveParticle(particle, target * (1.0f - keep) + particle->position() * keep);

    // Throttle against the turning wheel brakes gently. wheel is the speed from before this step's
    // spin change.
    const float throttle = mControlInput.z;
    if ((wheel >= TIRE_STANDING_SPEED && throttle < 0.0f) || (wheel <= -TIRE_STANDING_SPEED && throttle > 0.0f)) {
        const Ogre::Vector3 now = particle->velocity();
        const float slow = perTopSpeed(maxSpeed - std::min(now.length(), maxSpeed), maxSpeed, 1.0f);
        displaceParticle(particle, -now * tire.slip * (slow * slow) * 0.001f);
    }
}

// Halves the gap to WATER_LIFT_HEIGHT with each call: a height of 1.0 becomes 1.25, then 1.375.
void Vehicle::liftTireInWater(int32_t index) {
    Verlet::Particle* particle = mTires[size_t(index)].particle;
    Ogre::Vector3 position = particle->position();
    if (position.y >= WATER_LIFT_HEIGHT)
        return;
    // The old position stays: the lift becomes upward speed too.
    position.y += 0.5f * (WATER_LIFT_HEIGHT - position.y);
    // Set directly, because moveParticle would count this vertical move as zero and drop it while
    // the body sleeps. Nothing here wakes the body.
    particle->setPosition(position);
}

void Vehicle::dampTire(VehicleTire& tire, float factor, const Ogre::Vector3& direction) {
    tire.slip = std::max(tire.slip, std::max(1.0f - factor, 0.0f));
    if (std::fabs(tire.spin) <= 0.01f)
        return;
    Ogre::Vector3 motion = getVelocity();
    if (motion.length() > 1e-8f)
        motion.normalise();
    // Only an impact against the vehicle's motion slows the wheel: straight against it c is -1 and
    // keep 0.97, at c = -0.5 it is 0.985. Without motion c is about 0 and the spin stays. factor
    // can only raise keep.
    const float c = motion.dotProduct(direction);
    float keep = c > 0.0f ? 1.0f : 0.97f + 0.03f * (1.0f - std::fabs(c));
    keep = std::max(keep, std::min(factor, 1.0f));
    tire.spin *= keep;
}

void Vehicle::dampTires(float factor, const Ogre::Vector3& direction) {
    for (VehicleTire& tire : mTires)
        dampTire(tire, factor, direction);
}

// Expects a normal of unit length. out is written only when a bounce happens, so the caller has to
// give it a value beforehand.
void Vehicle::bounceTire(int32_t index, const Ogre::Vector3& contact, const Ogre::Vector3& normal, float& out) {
    if (index < 0 || index >= getTireCount())
        return;
    Verlet::Particle* particle = mTires[size_t(index)].particle;
    const Ogre::Vector3 velocity = particle->velocity();
    const float approach = -velocity.dotProduct(normal);
    const float restitution = mBroken ? 0.0f : 0.5f;
    const float keep = mBroken ? 0.4f : 0.8f;
    // The part of the velocity along the normal is reversed at half its size and everything is
    // then scaled: an approach of 0.2 leaves at 0.1 * 0.8 = 0.08. A broken vehicle loses that part
    // entirely and keeps 0.4 of its sliding.
    const Ogre::Vector3 bounced = (velocity + normal * ((1.0f + restitution) * approach)) * keep;
    if (isAtRest() && flatMove(bounced) <= TIRE_REST_THRESHOLD)
        return;
    // Placing the old position at the contact and the new one beyond it makes the particle's
    // velocity exactly the bounce.
    particle->setOldPosition(contact);
    particle->setPosition(contact + bounced);
    out = approach;
    // The impact damps every tire, whereas pushTire damps only the one it hits.
    dampTires(0.8f, normal);
    wakeBody();
}

void Vehicle::pushTire(int32_t index, const Ogre::Vector3& impulse) {
    if (index < 0 || index >= getTireCount())
        return;
    // The threshold tests the impulse as given, before collision_response_factor scales it.
    if (isAtRest() && flatMove(impulse) <= TIRE_REST_THRESHOLD)
        return;
    VehicleTire& tire = mTires[size_t(index)];
    tire.particle->displace(impulse * (mSpec ? mSpec->collision_response_factor : 1.0f));
    dampTire(tire, 0.8f, impulse.normalisedCopy());
    wakeBody();
}
