/*
 * Moves an item through the world on one Verlet particle, whose velocity is the gap between its
 * position and its previous position. addToWorld() obtains the particle and removeFromWorld()
 * gives it back; in between, placing, pushing and bouncing all act on it. update() handles display
 * smoothing, water, turning and the timers, while collisions arrive through groundContact() and
 * the impact methods. Orientation, timers and reservation belong to the item itself, so they
 * outlast the particle.
 */
#include "items/FreeItem.h"

#include "app/headless/AuralManagerInterface.h"
#include "core/BinaryStream.h"
#include "core/MathUtil.h"
#include "core/RandomGenerator.h"
#include "core/physics/ParticleSystem.h"
#include "definitions/SoundTable.h"
#include "game/facets/GameServices.h"
#include "items/ItemRules.h"
#include "items/RotationBetween.h"
#include "world/BlockGrid.h"

#include <OgreMatrix3.h>

#include <cmath>

namespace {

const Ogre::Vector3 OUT_OF_WORLD_POSITION(1.0f, 1.0f, 1.0f);
const float WATER_GRAVITY = -10.0f;
const float WATER_DAMPING = 0.85f;
// The part of the approach speed reflected is half of it (1 + 0.5).
const float NORMAL_RESTITUTION = 1.5f;
const float CONTACT_KEEP = 0.6f;
const float REST_SPEED = 0.003f;
const float BOUNCE_SPEED_CAP = 0.1f;
const float SPIN_SPEED = 0.02f;
const float SPIN_ANGLE = 0.25f;
const float PUSH_CAP = 0.1f;
const float IMPACT_SOUND_SPEED = 0.015f;
const float IMPACT_SOUND_VOLUME = 0.22f;
// A larger correction is shown at once rather than smoothed.
const float DISPLAY_OFFSET_LIMIT = 4.0f;
const float DISPLAY_OFFSET_DECAY = 0.9f;

float manhattanLength(const Ogre::Vector3& v) {
    return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z);
}

bool isFinite(const Ogre::Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool isFinite(const Ogre::Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

}  // namespace

FreeItem::FreeItem() = default;

FreeItem::~FreeItem() {
    // Virtual calls no longer reach a subclass from here, so a subclass with its own clean-up in
    // removeFromWorld() has to repeat it in its own destructor.
    FreeItem::removeFromWorld();
}

void FreeItem::setPosition(const Ogre::Vector3& position) {
    if (!mParticle)
        return;
    // Setting both positions to the same point removes the velocity. Code that places an item and
    // then sends it off must therefore call setVelocity() afterwards.
    mParticle->setPosition(position);
    mParticle->setOldPosition(position);
    mParticle->setActive(true);
}

Ogre::Vector3 FreeItem::getPosition() const {
    return mParticle ? mParticle->position() : OUT_OF_WORLD_POSITION;
}

void FreeItem::setOrientation(const Ogre::Quaternion& orientation) {
    mOrientation = orientation;
    // The remembered direction no longer describes the orientation, so the shortcut in
    // setOrientationFromDirection() must not be taken next time.
    mOrientedFromDirection = false;
}

Ogre::Quaternion FreeItem::getOrientation() const {
    return mOrientation;
}

void FreeItem::addToWorld() {
    Item::addToWorld();
    GameServices* game = getGame();
    Verlet::ParticleSystem* system = game ? game->getItemParticleSystem() : nullptr;
    // An item that already has its particle keeps it, with its position; the steps below still
    // reset orientation and water state.
    if (!mParticle && system) {
        mParticleSystem = system;
        mParticle = system->addParticle(Ogre::Vector3::ZERO, 1.0f);
        applyAirPhysics();
    }
    setOrientation(Ogre::Quaternion::IDENTITY);
    setInWater(false);
}

void FreeItem::removeFromWorld() {
    Item::removeFromWorld();
    if (mParticle) {
        // A system the game has since dropped took its particles with it.
        GameServices* game = getGame();
        // The stored system pointer is compared before it is used, and followed when it is still
        // the game's current system.
        if (game && game->getItemParticleSystem() == mParticleSystem)
            mParticleSystem->removeParticle(mParticle);
        mParticle = nullptr;
        mParticleSystem = nullptr;
    }
    mDisplayOffset = Ogre::Vector3::ZERO;
}

void FreeItem::updateVisual() {
    updateVisibility();
    Item::updateVisual();
}

void FreeItem::update(float dt) {
    if (!mParticle)
        return;
    // The offset shrinks by a tenth per update, whatever dt is: 1.0 becomes 0.9, then 0.81.
    const float offset = manhattanLength(mDisplayOffset);
    if (offset > DISPLAY_OFFSET_LIMIT)
        mDisplayOffset = Ogre::Vector3::ZERO;
    else if (offset > 0.0f)
        mDisplayOffset *= DISPLAY_OFFSET_DECAY;
    updateWater();
    spin(dt);
    if (mTimed) {
        mLifetime -= dt;
        // The lifetime keeps falling below 0, so onExpired() is called again on each later update
        // until the lifetime is changed or the item leaves the world. An override has to bear
        // repeated calls.
        if (mLifetime < 0.0f)
            onExpired();
    }
    // A negative timer means no reservation is running; clearReservation() puts it back to -1.
    if (mReservationTimer >= 0.0f) {
        mReservationTimer -= dt;
        if (mReservationTimer < 0.0f)
            clearReservation();
    }
}

void FreeItem::alignToSurface(const Ogre::Vector3& normal) {
    const Ogre::Vector3 forward = getForward();
    // Takes away the part of the heading that points into or out of the surface. With normal (0,
    // 1, 0) and forward (0.6, -0.8, 0), (0.6, 0, 0) remains. A heading straight along the normal
    // leaves nothing to align with, and the item keeps its orientation.
    Ogre::Vector3 along = forward - normal * normal.dotProduct(forward);
    if (along.squaredLength() < 1e-12f)
        return;
    along = normalisedIfLong(along);
    setOrientationFromDirection(along);
}

void FreeItem::groundContact(const Ogre::Vector3& point, const Ogre::Vector3& normal, bool allowRest,
                             float& impactSpeed) {
    // Read before setPosition(), which clears the velocity.
    const Ogre::Vector3 velocity = getVelocity();
    setPosition(point);
    const float approach = -normal.dotProduct(velocity);
    // Turns the approach round at half its speed, then keeps 0.6 of the whole. Velocity (0.02,
    // -0.04, 0) on flat ground has approach 0.04; adding 0.06 upwards gives (0.02, 0.02, 0), and
    // the item leaves with (0.012, 0.012, 0).
    Ogre::Vector3 leaving = (velocity + normal * (NORMAL_RESTITUTION * approach)) * CONTACT_KEEP;
    bool rested = false;
    // Below the rest speed the item gets no bounce. If it may not rest here, it stays active at
    // the point without velocity, and its acceleration can carry it on.
    if (leaving.length() < REST_SPEED) {
        if (mParticle && allowRest) {
            mParticle->setActive(false);
            mParticle->setOldPosition(mParticle->position());
            rested = true;
        }
    } else {
        if (leaving.length() > BOUNCE_SPEED_CAP)
            leaving = normalisedIfLong(leaving) * BOUNCE_SPEED_CAP;
        if (mParticle) {
            mParticle->displace(leaving);
            mParticle->setActive(true);
        }
    }
    mContactNormal = normal;
    // impactSpeed still holds the caller's value here; it is overwritten with this contact's
    // approach speed only after the test.
    if (rested || impactSpeed > 0.01f) {
        alignToSurface(normal);
        randomizeSpin();
    }
    impactSpeed = approach;
}

void FreeItem::onTerrainImpact(float impactSpeed) {
    if (impactSpeed <= IMPACT_SOUND_SPEED)
        return;
    GameServices* game = getGame();
    if (Aural::ManagerInterface* aural = game ? game->getAuralManager() : nullptr)
        aural->playSoundRecordAt(getSoundTable().pick(0), getPosition(), IMPACT_SOUND_VOLUME);
}

void FreeItem::onStaticObjectImpact(StaticObject*, float impactSpeed) {
    onTerrainImpact(impactSpeed);
}

void FreeItem::onCharacterContact(Character*, const Ogre::Vector3& push, float) {
    pushBy(push);
}

void FreeItem::write(std::ostream& out) const {
    // read() takes the fields in exactly this order, and the two positions are present only when
    // the flag is true. A change here needs the same change there.
    writeBool(out, mParticle != nullptr);
    if (mParticle) {
        writeVector3(out, mParticle->position());
        writeVector3(out, mParticle->oldPosition());
    }
    writeFloat(out, mLifetime);
    writeBool(out, mTimed);
    writeQuaternion(out, mSpin);
    writeString(out, mReservedFor, true);
    writeFloat(out, mReservationTimer);
}

void FreeItem::read(std::istream& in, bool skip) {
    bool inWorld = false;
    readBool(in, inWorld, false);
    if (inWorld) {
        const bool wasInWorld = isInWorld();
        // Where the item was before the update from the stream, needed for the display offset
        // below.
        const Ogre::Vector3 remembered = wasInWorld ? getPosition() : Ogre::Vector3::ZERO;
        if (!wasInWorld)
            addToWorld();
        Ogre::Vector3 position;
        Ogre::Vector3 previous;
        readVector3(in, position, false);
        readVector3(in, previous, false);
        if (!skip && mParticle && isFinite(position) && isFinite(previous)) {
            mParticle->setPosition(position);
            mParticle->setOldPosition(previous);
        }
        // The offset is old minus new position, so the display starts at the old place and closes
        // in. An item at x = 2 that is moved to x = 3 gets -1, which update() shrinks to -0.9 and
        // so on. An item that has just joined has no old place and gets none.
        setDisplayOffset(wasInWorld ? remembered - getPosition() : Ogre::Vector3::ZERO);
    } else if (isInWorld()) {
        removeFromWorld();
    }
    // Values that are not finite are never taken.
    float lifetime = 0.0f;
    readFloat(in, lifetime, skip);
    bool timed = false;
    readBool(in, timed, skip);
    Ogre::Quaternion spinRotation;
    readQuaternion(in, spinRotation, skip);
    std::string reservedFor;
    readString(in, reservedFor, skip);
    float timer = 0.0f;
    readFloat(in, timer, skip);
    // Everything has been read by now, so the stream stands behind this item's fields even though
    // none of them is applied.
    if (skip)
        return;
    if (std::isfinite(lifetime))
        mLifetime = lifetime;
    mTimed = timed;
    if (isFinite(spinRotation))
        mSpin = spinRotation;
    mReservedFor = reservedFor;
    if (std::isfinite(timer))
        mReservationTimer = timer;
}

void FreeItem::updateVisibility() {
    const GameServices* game = getGame();
    bool allowed = true;
    if (!mReservedFor.empty())
        allowed = matchesReservation(game ? game->getLocalPlayerName() : std::string(), mReservedFor);
    // With the field of view on, an item that was not dropped keeps the visibility it has.
    if (!game || !game->isFovEnabled())
        setVisible(allowed);
    else if (mDropped)
        setVisible(allowed && isInView());
}

void FreeItem::spin(float) {
    if (getVelocity().length() > SPIN_SPEED) {
        // Multiplying on the right turns the item about its own axes. The step does not depend on
        // dt.
        setOrientation(getOrientation() * mSpin);
        mSpinning = true;
        return;
    }
    // mSpinning marks the change from moving to slow, so onStop() runs once per stop and not on
    // every update at rest.
    if (mSpinning)
        onStop();
    mSpinning = false;
}

const SoundTable& FreeItem::getSoundTable() const {
    static const SoundTable NO_SOUNDS;
    return NO_SOUNDS;
}

void FreeItem::applyAirPhysics() {
    if (!mParticle)
        return;
    mParticle->setAcceleration(Ogre::Vector3(0.0f, mGravity, 0.0f));
    mParticle->setDamping(1.0f);
}

void FreeItem::applyWaterPhysics() {
    if (!mParticle)
        return;
    mParticle->setAcceleration(Ogre::Vector3(0.0f, WATER_GRAVITY, 0.0f));
    mParticle->setDamping(WATER_DAMPING);
}

void FreeItem::setVelocity(const Ogre::Vector3& velocity) {
    if (!mParticle)
        return;
    mParticle->displace(velocity);
    mParticle->setActive(true);
}

Ogre::Vector3 FreeItem::getVelocity() const {
    return mParticle ? mParticle->velocity() : Ogre::Vector3::ZERO;
}

void FreeItem::setInWater(bool inWater) {
    // The state is stored before the physics call, because that call is virtual and an override
    // may do more than set the particle's values.
    mInWater = inWater ? 1 : 0;
    if (inWater)
        applyWaterPhysics();
    else
        applyAirPhysics();
}

void FreeItem::setDisplayOffset(const Ogre::Vector3& offset) {
    mDisplayOffset = manhattanLength(offset) > DISPLAY_OFFSET_LIMIT ? Ogre::Vector3::ZERO : offset;
}

void FreeItem::randomizeSpin() {
    // Drawn one statement at a time: C++ leaves the order of evaluating constructor arguments
    // open, and the axis would then depend on the compiler.
    const float x = randomSigned();
    const float y = randomSigned();
    const float z = randomSigned();
    const Ogre::Vector3 axis = normalisedIfLong(Ogre::Vector3(x, y, z));
    const float angle = randomSigned() * SPIN_ANGLE;
    mSpin.FromAngleAxis(Ogre::Radian(angle), axis);
}

void FreeItem::pushBy(const Ogre::Vector3& push) {
    Ogre::Vector3 step = push;
    // Limits the length and keeps the direction: a push of (0.3, 0, 0) becomes (0.1, 0, 0).
    if (step.squaredLength() > PUSH_CAP * PUSH_CAP)
        step = normalisedIfLong(step) * PUSH_CAP;
    if (!mParticle)
        return;
    mParticle->displace(step);
    mParticle->setActive(true);
}

void FreeItem::updateWater() {
    if (!mParticle)
        return;
    const GameServices* game = getGame();
    const Ogre::Vector3 position = mParticle->position();
    const float waterLevel = game ? game->getBlockGrid().getWaterLevel(position) : BlockGrid::WATER_LEVEL;
    const bool inWater = waterLevel > position.y;
    // Acts on a change only. Setting the physics on every update would overwrite an acceleration
    // set elsewhere, such as the zero that holds a stuck grenade in place.
    if (inWater != isInWater())
        setInWater(inWater);
}

void FreeItem::setReservedFor(const std::string& playerName) {
    if (playerName.empty()) {
        clearReservation();
        return;
    }
    // reserveFor() decides whether a reservation starts. If it does nothing, or starts one with a
    // negative time, the timer is below 0 and the name is cleared again at once.
    reserveFor(playerName);
    if (mReservationTimer < 0.0f)
        clearReservation();
}

void FreeItem::clearReservation() {
    mReservedFor.clear();
    mReservationTimer = -1.0f;
}

Ogre::Vector3 FreeItem::getForward() const {
    return mOrientation * Ogre::Vector3::NEGATIVE_UNIT_X;
}

void FreeItem::setOrientationFromDirection(const Ogre::Vector3& direction, const Ogre::Vector3* reference) {
    // The same direction as last time gives the same orientation, so the work is skipped. A call
    // with a reference is computed anew, as its result also depends on the reference.
    if (!reference && mOrientedFromDirection && sameBits(direction, mOrientedDirection))
        return;
    const Ogre::Vector3 up = Ogre::Vector3::UNIT_Y;
    Ogre::Quaternion orientation;
    // For a unit direction 0.5 is a slope of 30 degrees. Steeper ones are reached by a rotation;
    // flatter ones build the axes directly, with X pointing backwards and Y up. Direction (-1, 0,
    // 0) gives the identity.
    if (std::fabs(direction.y) > 0.5f) {
        if (reference) {
            const Ogre::Vector3 back = -*reference;
            const Ogre::Quaternion base(back, up, back.crossProduct(up));
            orientation = rotationBetween(*reference, direction, up) * base;
        } else {
            orientation = rotationBetween(Ogre::Vector3::NEGATIVE_UNIT_X, direction, up);
        }
    } else {
        const Ogre::Vector3 back = -direction;
        orientation = Ogre::Quaternion(back, up, back.crossProduct(up));
    }
    setOrientation(orientation);
    // Must follow setOrientation(), which clears the flag.
    mOrientedDirection = direction;
    mOrientedFromDirection = !reference;
}

void FreeItem::rotateLocalAxisTo(const Ogre::Vector3& target, const Ogre::Vector3& localAxis) {
    const Ogre::Vector3 current = getOrientation() * localAxis;
    // The rotation is found in world space, so it goes on the left of the present orientation.
    setOrientation(rotationBetween(current, target, Ogre::Vector3::ZERO) * getOrientation());
}
