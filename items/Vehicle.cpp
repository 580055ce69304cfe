/*
 * Models a vehicle as particles joined by sticks and reads its position and orientation back from
 * them. setSpec builds the body in a fixed order, tires first, then four corners, then the top,
 * and updateTransform finds the corners by that order to derive the axes, the transform and the
 * places of the collision object and item container. steer and aimTurret just store inputs for
 * other methods to use. reset returns the particles to their rest shape around the origin, and
 * moveTo then carries the vehicle to its place. Speeds are held per step and tire spins in turns
 * per step.
 */
#include "items/Vehicle.h"

#include "app/headless/AuralManagerInterface.h"
#include "app/headless/VisualObject.h"
#include "core/Log.h"
#include "core/physics/ParticleSystem.h"
#include "definitions/ContentTables.h"
#include "definitions/Owner.h"
#include "definitions/VehicleSpec.h"
#include "game/facets/GameServices.h"
#include "game/facets/MetaGameEvents.h"
#include "items/Placement.h"
#include "items/SyncId.h"
#include "items/Weapon.h"
#include "progression/Journal.h"
#include "soldiers/Character.h"
#include "world/ObjectIds.h"
#include "world/StaticObject.h"

#include <OgreMath.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

// The vehicles made without a game, which only tests make.
IdCounter& looseVehicleIds() {
    // Constructed on first use, so a vehicle made during static initialisation still finds a
    // working counter.
    static IdCounter ids;
    return ids;
}

const int32_t VEHICLE_ITERATIONS = 3;
const float VEHICLE_DAMPING = 0.997f;
const float VEHICLE_REST_THRESHOLD = 0.0005f;
// What the character collision box is narrower than the collision model on
// each side of x and z.
const float CHARACTER_BOX_INSET = 0.28f;
// Specifications give speeds per second while the simulation counts in steps, 60 to the second: a
// speed of 12 becomes 0.2 per step.
const float STEP_FRACTION = 1.0f / 60.0f;
const float AXIS_EPSILON = 1e-8f;

// A vector too short to have a direction comes back unchanged instead of being divided by its tiny
// length.
Ogre::Vector3 normalisedAxis(const Ogre::Vector3& axis) {
    Ogre::Vector3 result = axis;
    if (result.length() > AXIS_EPSILON)
        result.normalise();
    return result;
}

// The tire's place in the list decides the value. With six tires, 0 and 1 get 1, the middle pair 2
// and 3 gets 5, and the last pair 0.9; with four tires there is no middle pair, so 2 and 3 get
// 0.9.
float tireInverseMass(size_t tire, size_t tireCount) {
    if (tire < 2)
        return 1.0f;
    if (tire + 2 < tireCount)
        return 5.0f;
    return 0.9f;
}

}  // namespace

void resetVehicleIdCounter() {
    looseVehicleIds().reset();
}

int32_t getVehicleIdCounter() {
    return looseVehicleIds().peek();
}

// The counter is kept by pointer because setId has to push the same one forward later; it must
// therefore outlive the vehicle.
Vehicle::Vehicle(IdCounter& ids) : mIds(&ids), mId(ids.take()) {}

Vehicle::Vehicle() : Vehicle(looseVehicleIds()) {}

// Tires hold raw pointers to particles, so they go before the particle system. The turret weapons
// belong to the vehicle and leave the world before they are deleted.
Vehicle::~Vehicle() {
    mTires.clear();
    mParticleSystem.reset();
    for (VehicleTurret& turret : mTurrets) {
        if (!turret.weapon)
            continue;
        turret.weapon->removeFromWorld();
        delete turret.weapon;
    }
    mTurrets.clear();
}

// --- Inputs

void Vehicle::steer(const Ogre::Vector3& input) {
    // Below the health limit the call returns without touching mControlInput, so the last accepted
    // input stays until something else clears it.
    if (!mSpec || !mSpec->hasDriverSlot || mHealth < mSpec->min_health_to_steer)
        return;
    // The throttle has no middle values: beyond a dead zone of 0.2 it snaps to full forward or
    // full reverse, so 0.3 gives 1 and -0.15 gives 0.
    if (std::fabs(input.z) > 0.2f)
        mControlInput.z = input.z > 0.0f ? 1.0f : -1.0f;
    else
        mControlInput.z = 0.0f;
    float smoothing = mSpec->steer_smoothening;
    const float speed = getVelocity().length();
    const float old = mControlInput.x;
    if (mSpec->tracked) {
        // Tracked vehicles smooth just the start of a turn: while moving, with the stored input
        // below one half and not above the new one. Releasing or easing the turn takes effect at
        // once.
        if (smoothing > 0.0f && speed >= 0.1f && std::fabs(old) <= std::fabs(input.x) && std::fabs(old) < 0.5f)
            mControlInput.x = old * smoothing + input.x * (1.0f - smoothing);
        else
            mControlInput.x = input.x;
    } else {
        // Up to an eighth more smoothing near full speed.
        const float fast = 0.85f * mMaxStepSpeed;
        if (speed > fast) {
            // At 85% of the top speed t is 0, at 92.5% it is 0.5 and at the top speed or beyond it
            // is 1, which multiplies the smoothing by 1, 1.0625 and 1.125.
            const float t = std::min(1.0f, (speed - fast) / (mMaxStepSpeed - fast));
            smoothing *= 1.0f + 0.125f * t;
        }
        // A running blend: with a smoothing of 0.8 and a full turn held from rest, x goes 0.2,
        // 0.36, 0.488 and so on towards 1.
        mControlInput.x = old * smoothing + input.x * (1.0f - smoothing);
    }
    mControlInput.y = 0.0f;
}

void Vehicle::aimTurret(uint32_t mode, uint32_t turret, const Ogre::Vector3& target) {
    if (turret >= mTurrets.size() || turret >= mTurretControls.size())
        return;
    // One armed turret anywhere on the vehicle is enough, so a turret that carries others but has
    // no weapon of its own can still be aimed.
    if (std::none_of(mTurrets.begin(), mTurrets.end(), [](const VehicleTurret& t) { return t.weapon != nullptr; }))
        return;
    TurretControl& control = mTurretControls[turret];
    control.aimMode = mode;
    control.trigger.set(mode != TurretControl::RELEASED);
    // Releasing keeps the last target, so the turret does not lose the point it was aimed at.
    if (mode != TurretControl::RELEASED)
        control.target = target;
}

// --- Queries

Ogre::Vector3 Vehicle::getVelocity() const {
    // The mean over the tires; the corners and the top are left out. Without tires the division
    // would be by zero.
    if (mTires.empty())
        return Ogre::Vector3::ZERO;
    Ogre::Vector3 sum = Ogre::Vector3::ZERO;
    for (const VehicleTire& tire : mTires)
        sum += tire.particle->velocity();
    return sum / float(mTires.size());
}

float Vehicle::getRadius() const {
    if (mBoundingBox.isNull())
        return 0.0f;
    if (mBoundingBox.isInfinite())
        return std::numeric_limits<float>::infinity() * 0.5f;
    // Half the x size alone, whatever the length along z.
    return mBoundingBox.getSize().x * 0.5f;
}

const Ogre::Vector3& Vehicle::getForward() const {
    // The result is a reference to one scratch member, so the next call on the same vehicle
    // overwrites it; copy it to keep an older direction.
    mForwardScratch = mOrientation * Ogre::Vector3::UNIT_Z;
    return mForwardScratch;
}

void Vehicle::setId(int32_t id) {
    // An id out of range is dropped and the vehicle keeps the one it has. An accepted id also
    // moves the counter past itself, so that a vehicle made later does not take the same number.
    if (!isSyncId(id))
        return;
    mId = id;
    mIds->keepAbove(id);
}

int32_t Vehicle::getSpecIndex() const {
    return mSpec ? mSpec->getIndex() : -1;
}

bool Vehicle::isSteerable() const {
    return !mSpec || mHealth >= mSpec->min_health_to_steer;
}

Weapon* Vehicle::getTurretWeapon(int32_t turret) const {
    if (turret < 0 || size_t(turret) >= mTurrets.size())
        return nullptr;
    return mTurrets[size_t(turret)].weapon;
}

void Vehicle::setMaxSpeed(float speed) {
    mMaxStepSpeed = speed * STEP_FRACTION;
    // Step speed divided by the tire's circumference gives turns per step. A speed of 12 with a
    // radius of 0.5 is 0.2 / 3.14, about 0.064. The radius comes from buildTires, so a
    // specification has to be set before this is called.
    mMaxSpinRate = mMaxStepSpeed / (2.0f * Ogre::Math::PI * mTireRadius);
}

void Vehicle::setMaxReverseSpeed(float speed) {
    // Kept negative whatever sign the caller passes, as reverse spin runs below zero.
    mReverseSpinRate = -std::fabs(speed * STEP_FRACTION / (2.0f * Ogre::Math::PI * mTireRadius));
}

void Vehicle::setAcceleration(float acceleration) {
    mAccelerationRate = acceleration * STEP_FRACTION / (2.0f * Ogre::Math::PI * mTireRadius);
}

int32_t Vehicle::getOwnerId() const {
    return mOwner ? mOwner->getFaction() : 0;
}

void Vehicle::setOwner(Owner* owner) {
    mOwner.reset(owner);
}

void Vehicle::setHolderId(int32_t id, bool notify) {
    // Repeating the current holder sends no event, so listeners hear of real changes alone.
    if (id == mHolderId)
        return;
    mHolderId = id;
    if (!notify || !mGame)
        return;
    if (MetaGameEvents* metagame = mGame->getMetaGameInterface())
        metagame->sendVehicleHolderChangeEvent(this);
}

void Vehicle::setVisualObject(Visual::Object* object) {
    mVisualObject.reset(object);
}

void Vehicle::setAttachedEffect(Visual::Object* effect) {
    mAttachedEffect.reset(effect);
    // The same rule as in setActive: the effect shows while the vehicle is active and not broken,
    // also when it is attached late.
    if (mAttachedEffect)
        mAttachedEffect->setVisible(mActive && !mBroken);
}

bool Vehicle::needsProtection() const {
    return mSpec && mSpec->needsProtection();
}

void Vehicle::setActive(bool active) {
    if (active != mActive) {
        mActive = active;
        if (mVisualObject)
            mVisualObject->setVisible(active);
        for (VehicleTurret& turret : mTurrets) {
            if (turret.weapon)
                turret.weapon->setVisible(active);
        }
        if (mAttachedEffect)
            mAttachedEffect->setVisible(mActive && !mBroken);
    }
    // Runs even when the vehicle was inactive already, so seats filled in the meantime are emptied
    // too. The pointers are dropped without telling the characters.
    if (!active) {
        for (VehicleSlot& slot : mSlots)
            slot.occupant = nullptr;
    }
}

// --- Seats

void Vehicle::setSlotCharacter(int32_t seat, Character* character) {
    // A bad seat is fatal when writing, whereas getSlotCharacter answers null for it. Passing null
    // as the character empties the seat.
    if (seat < 0 || seat >= getSeatCount()) {
        log("CHECK: vehicle, slot error, " + std::to_string(seat));
        fatalError();
    }
    mSlots[size_t(seat)].occupant = character;
}

Character* Vehicle::getSlotCharacter(int32_t seat) const {
    return seat >= 0 && seat < getSeatCount() ? mSlots[size_t(seat)].occupant : nullptr;
}

// The first seat with a person in it, in slot order, speaks for the whole vehicle; the default is
// returned when there is none.
int32_t Vehicle::getOccupantFaction(int32_t defaultFaction) const {
    for (const VehicleSlot& slot : mSlots) {
        if (slot.hasPerson())
            return slot.occupant->getFactionId();
    }
    return defaultFaction;
}

Character* Vehicle::getDriver() const {
    for (const VehicleSlot& slot : mSlots) {
        // The first driver slot settles the answer, so an empty one gives null without a look at
        // later slots.
        if (slot.type == VehicleSlot::DRIVER)
            return slot.hasPerson() ? slot.occupant : nullptr;
    }
    return nullptr;
}

Character* Vehicle::getGunnerOfTurret(int32_t turret) const {
    if (turret < 0 || size_t(turret) >= mTurrets.size())
        return nullptr;
    for (const VehicleSlot& slot : mSlots) {
        // A gunner slot can serve several turrets; the first slot that lists this turret decides,
        // even when nobody sits in it.
        if (slot.type != VehicleSlot::GUNNER ||
            std::find(slot.turrets.begin(), slot.turrets.end(), turret) == slot.turrets.end())
            continue;
        return slot.hasPerson() ? slot.occupant : nullptr;
    }
    return nullptr;
}

bool Vehicle::hasGunner() const {
    for (const VehicleSlot& slot : mSlots) {
        if (slot.type == VehicleSlot::GUNNER && slot.hasPerson())
            return true;
    }
    return false;
}

bool Vehicle::hasEmptySlot() const {
    for (const VehicleSlot& slot : mSlots) {
        // Tests the pointer alone rather than hasPerson(), so a seat counts as taken as soon as it
        // has an occupant. A vehicle without slots has no empty one and isFull answers true for
        // it.
        if (!slot.occupant)
            return true;
    }
    return false;
}

bool Vehicle::hasOccupant() const {
    for (const VehicleSlot& slot : mSlots) {
        if (slot.occupant)
            return true;
    }
    return false;
}

bool Vehicle::isFull() const {
    return !hasEmptySlot();
}

bool Vehicle::isDriverSeatEmpty() const {
    for (const VehicleSlot& slot : mSlots) {
        // False also when the vehicle has no driver slot at all, so false does not mean that
        // somebody is driving.
        if (slot.type == VehicleSlot::DRIVER && !slot.occupant)
            return true;
    }
    return false;
}

Ogre::Vector3 Vehicle::getSlotPosition(int32_t seat) const {
    if (seat < 0 || seat >= getSeatCount())
        return mPosition;
    return mPosition + mOrientation * mSlots[size_t(seat)].entering.position;
}

Ogre::Vector3 Vehicle::getSlotExitDirection(int32_t seat) const {
    // -1 stands for no particular seat and gives the vehicle's forward direction. Other seats out
    // of range throw, unlike in getSlotPosition, which falls back to the vehicle's position.
    if (seat == -1)
        return mOrientation * Ogre::Vector3::UNIT_Z;
    if (seat < 0 || seat >= getSeatCount())
        throw std::out_of_range("vehicle seat " + std::to_string(seat));
    return (mOrientation * mSlots[size_t(seat)].leaving.rotation) * Ogre::Vector3::UNIT_Z;
}

void Vehicle::startAiPickPrevention() {
    if (mSpec && mSpec->hasDriverSlot)
        mAiPickPreventionTimer = mSpec->ai_pick_prevention_time;
}

void Vehicle::playIgnitionSound() {
    if (!mSpec || !mGame || !isSteerable())
        return;
    if (Aural::ManagerInterface* aural = mGame->getAuralManager())
        aural->playSoundAt(mSpec->ignitionSound, mPosition, 1.0f, -1.0f);
}

// --- Derived geometry

void Vehicle::updateTransform() {
    if (!mParticleSystem || mTires.empty())
        return;
    const auto& particles = mParticleSystem->particles();
    const size_t n = mTires.size();
    // The body is complete only with the tires and four corners present; the corners sit at n to n
    // + 3, directly after the tires.
    if (particles.size() < n + 4)
        return;
    // Corner n is front left, n + 1 front right and n + 2 rear left, taking +z as front and +x as
    // right. Forward runs from rear to front along one side, right runs across the front edge.
    mForwardAxis = normalisedAxis(particles[n]->position() - particles[n + 2]->position());
    mRightAxis = normalisedAxis(particles[n + 1]->position() - particles[n]->position());
    // Z cross X gives Y, so this order of operands makes up point upwards; swapping them would
    // turn the vehicle's frame upside down.
    const Ogre::Vector3 up = mForwardAxis.crossProduct(mRightAxis);
    mOrientation.FromAxes(mRightAxis, up, mForwardAxis);
    Ogre::Vector3 sum = Ogre::Vector3::ZERO;
    for (const VehicleTire& tire : mTires)
        sum += tire.particle->position();
    // The position is the middle of the tires, not of the body. moveTo and resetBody measure from
    // it, so it must be current when they are called.
    mPosition = sum / float(n);
    mTransform.makeTransform(mPosition, Ogre::Vector3::UNIT_SCALE, mOrientation);
    mInverseTransform = mTransform.inverse();
    const Ogre::Vector3& lo = mCharacterCollisionBox.getMinimum();
    const Ogre::Vector3& hi = mCharacterCollisionBox.getMaximum();
    const Ogre::Vector3 corners[4] = {Ogre::Vector3(lo.x, 0.0f, lo.z), Ogre::Vector3(hi.x, 0.0f, lo.z),
                                      Ogre::Vector3(lo.x, 0.0f, hi.z), Ogre::Vector3(hi.x, 0.0f, hi.z)};
    // The corners are taken at local height 0, so they tilt with the vehicle but ignore the height
    // of the box.
    for (int32_t i = 0; i < 4; ++i)
        mGroundCorners[i] = mTransform * corners[i];
    if (mCollisionObject)
        mCollisionObject->setPlacement(mTransform, mInverseTransform, mOrientation, mPosition);
    // The container's offset is in the vehicle's frame and has to be turned along, or a rack at
    // the rear would stay on one side of the map as the vehicle turns.
    if (mItemContainer && mSpec && mSpec->itemContainer)
        mItemContainer->position = mPosition + mOrientation * mSpec->itemContainer->position;
}

Ogre::Vector3 Vehicle::getTireDirection(int32_t tire) const {
    // Tires from index 2 on do not steer and roll straight ahead.
    if (tire > 1)
        return mForwardAxis;
    float limit = mMaxRotation;
    // The two front tires turn by different angles: with a limit of 0.5 and full positive input,
    // tire 0 turns 0.45 and tire 1 turns 0.5; with negative input it is the other way round.
    if ((tire == 0 && mControlInput.x > 0.0f) || (tire == 1 && mControlInput.x < 0.0f))
        limit *= 0.9f;
    const Ogre::Quaternion turn(Ogre::Radian(limit * mControlInput.x), Ogre::Vector3::UNIT_Y);
    return turn * mForwardAxis;
}

float Vehicle::getTurnRateFromTires() const {
    // Tires without a spin limit (no top speed) cannot turn the vehicle.
    if (mTires.size() < 2 || !mSpec || !(mMaxSpinRate > 0.0f))
        return 0.0f;
    const float a = Ogre::Math::Clamp(mTires[0].spin / mMaxSpinRate, -1.0f, 1.0f);
    const float b = Ogre::Math::Clamp(mTires[1].spin / mMaxSpinRate, -1.0f, 1.0f);
    // Half the difference in spin, scaled by the top speed. With tire 0 at full spin, tire 1 at
    // half and a max_speed of 10 this is 0.5 * 0.5 * 1 = 0.25; equal spins give 0.
    return Ogre::Math::Clamp((a - b) * 0.5f * (mSpec->max_speed / 10.0f), -1.0f, 1.0f);
}

void Vehicle::updateVisual(float x) {
    if (mVisualObject)
        mVisualObject->update(x);
    for (VehicleTurret& turret : mTurrets) {
        if (turret.weapon)
            turret.weapon->updateVisual();
    }
}

// --- Construction

void Vehicle::attachToGame(GameServices* game) {
    mGame = game;
    // The new particle system is empty, so the vehicle has no shape until setSpec fills it.
    // setSpec calls this method itself when it has not run yet.
    mParticleSystem.reset(new Verlet::ParticleSystem(VEHICLE_ITERATIONS, VEHICLE_DAMPING));
    // The vehicle runs a rest test of its own.
    mParticleSystem->setRestDetection(false);
    mParticleSystem->setRestThreshold(VEHICLE_REST_THRESHOLD);
    mController.attach(game, this);
    mController.setApplying(true);
    mController.setRecording(false);
    mCollisionObject.reset(new StaticObject(game));
    if (game)
        mCollisionObject->setSpecification(game->getContent().getDefaultStaticObjectSpec());
    mCollisionObject->setShapeType(1);
}

// The order of the steps matters: the tires set the radius that the spin rates divide by, the body
// ties its corners to the tires, and the rest shape is captured once every particle exists.
void Vehicle::setSpec(VehicleSpec* spec) {
    mSpec = spec;
    buildInputs();
    if (!mParticleSystem)
        attachToGame(mGame);
    mParticleSystem->clear();
    buildTires();
    mMaxStepSpeed = spec->max_speed * STEP_FRACTION;
    const float circumference = 2.0f * Ogre::Math::PI * mTireRadius;
    mMaxSpinRate = mMaxStepSpeed / circumference;
    mAccelerationRate = (spec->acceleration * STEP_FRACTION) / circumference;
    mReverseSpinRate = -std::fabs((spec->max_reverse_speed * STEP_FRACTION) / circumference);
    mMaxRotation = spec->max_rotation;
    mMaxHealth = mHealth = spec->max_health;
    mMaxWaterDepth = spec->max_water_depth;
    mMass = spec->mass;
    buildBody(spec->extent, spec->offset, spec->visual_offset);
    captureRestShape();
    mSlots.clear();
    for (const VehicleSlot& slot : spec->slots)
        addSlot(slot);
    if (spec->itemContainer) {
        // Only kind and group are copied here; updateTransform sets the position from the
        // specification's offset.
        mItemContainer.reset(new Placement());
        mItemContainer->kind = spec->itemContainer->kind;
        mItemContainer->soldierGroup = spec->itemContainer->soldierGroup;
    }
    mCollisionObject->setUsableForCover(spec->usable_for_cover);
}

void Vehicle::buildInputs() {
    mButtons.clear();
    mTurretControls.clear();
    // Sized before the button list is filled, because mButtons stores addresses inside this
    // vector. Resizing it later would leave those pointers dangling.
    mTurretControls.resize(mSpec->turrets.size());
    mButtons.push_back(&mAuxButton);
    mButtons.push_back(&mLimiterButton);
    for (TurretControl& control : mTurretControls)
        mButtons.push_back(&control.trigger);
}

void Vehicle::buildTires() {
    mTires.clear();
    const size_t count = mSpec->tirePositions.size();
    for (size_t i = 0; i < count; ++i) {
        // Tires are added first, so particle i is tire i; updateTransform counts on this when it
        // looks for the corners after them.
        Verlet::Particle* particle = mParticleSystem->addParticle(mSpec->tirePositions[i], tireInverseMass(i, count));
        particle->setAcceleration(Ogre::Vector3(0.0f, mSpec->gravity, 0.0f));
        VehicleTire tire;
        tire.particle = particle;
        mTires.push_back(tire);
    }
    mTireRadius = mSpec->tireRadius;
}

void Vehicle::buildBody(const Ogre::Vector3& e, const Ogre::Vector3& o, const Ogre::Vector3& visualOffset) {
    Verlet::ParticleSystem& body = *mParticleSystem;
    const Ogre::Vector3 gravity(0.0f, mSpec->gravity, 0.0f);
    // Front left, front right, rear left, rear right. An extent of 2 by 4 in x and z with no
    // offset puts them at x -1 or 1 and z 2 or -2.
    const Ogre::Vector3 cornerPositions[4] = {
        Ogre::Vector3(o.x - e.x / 2, o.y, o.z + e.z / 2), Ogre::Vector3(o.x + e.x / 2, o.y, o.z + e.z / 2),
        Ogre::Vector3(o.x - e.x / 2, o.y, o.z - e.z / 2), Ogre::Vector3(o.x + e.x / 2, o.y, o.z - e.z / 2)};
    Verlet::Particle* p[4];
    for (int32_t i = 0; i < 4; ++i) {
        p[i] = body.addParticle(cornerPositions[i], 3.0f);
        p[i]->setAcceleration(gravity);
    }
    // The top gets its gravity with the first water state.
    Verlet::Particle* top = body.addParticle(mSpec->top_offset, 3.0f);
    mVisualOffset = visualOffset;

    // The four edges of the corner rectangle and its two diagonals; without the diagonals it could
    // shear into a parallelogram.
    auto cornerPairs = [&]() {
        body.addStickAtCurrentLength(p[0], p[1]);
        body.addStickAtCurrentLength(p[1], p[3]);
        body.addStickAtCurrentLength(p[3], p[2]);
        body.addStickAtCurrentLength(p[2], p[0]);
        body.addStickAtCurrentLength(p[0], p[3]);
        body.addStickAtCurrentLength(p[1], p[2]);
    };
    auto t = [&](size_t i) { return mTires[i].particle; };
    cornerPairs();
    const size_t n = mTires.size();
    static const int32_t FOUR_TIRE_STICKS[][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    // The outer tires 0, 1, 5 and 4 form a ring; the middle tires 2 and 3 are tied to all four of
    // them and to each other.
    static const int32_t SIX_TIRE_STICKS[][2] = {{0, 1}, {1, 5}, {5, 4}, {4, 0}, {2, 0}, {2, 4}, {2, 1},
                                                 {2, 5}, {3, 1}, {3, 5}, {3, 0}, {3, 4}, {2, 3}};
    if (n == 4) {
        for (const auto& pair : FOUR_TIRE_STICKS)
            body.addStickAtCurrentLength(t(size_t(pair[0])), t(size_t(pair[1])));
    } else if (n == 6) {
        for (const auto& pair : SIX_TIRE_STICKS)
            body.addStickAtCurrentLength(t(size_t(pair[0])), t(size_t(pair[1])));
    } else {
        log("ERROR, unsupported tire count " + std::to_string(n) + ", key=" + mSpec->key);
        fatalError();
        return;
    }
    // Added a second time, so these six sticks are in the system twice, before and after the tire
    // sticks.
    cornerPairs();
    body.addStickAtCurrentLength(top, p[0]);
    body.addStickAtCurrentLength(top, p[1]);
    body.addStickAtCurrentLength(top, p[3]);
    body.addStickAtCurrentLength(top, p[2]);
    // The rear pair is 2 and 3 of four tires, or 4 and 5 of six. Middle tires get no stick to the
    // body and hang on the other tires alone.
    const size_t rear = n == 4 ? 2 : 4;
    body.addStickWithStiffness(t(0), p[0], 1.0f);
    body.addStickWithStiffness(t(1), p[1], 1.0f);
    body.addStickWithStiffness(t(rear), p[2], 1.0f);
    body.addStickWithStiffness(t(rear + 1), p[3], 1.0f);

    mCollisionModelBox = mSpec->collisionBox;
    mBoundingBox = mSpec->computeBounds();
    Ogre::AxisAlignedBox narrowed = mCollisionModelBox.isFinite() ? mCollisionModelBox : mCharacterCollisionBox;
    Ogre::Vector3 lo = narrowed.getMinimum() + Ogre::Vector3(CHARACTER_BOX_INSET, 0.0f, CHARACTER_BOX_INSET);
    Ogre::Vector3 hi = narrowed.getMaximum() - Ogre::Vector3(CHARACTER_BOX_INSET, 0.0f, CHARACTER_BOX_INSET);
    for (int32_t axis = 0; axis < 3; ++axis) {
        // A box narrower than twice the inset would turn inside out: from -0.2 to 0.2 becomes 0.08
        // to -0.08. Such an axis collapses to its middle, here 0, since a box needs its minimum
        // not above its maximum.
        if (lo[axis] > hi[axis])
            lo[axis] = hi[axis] = (lo[axis] + hi[axis]) * 0.5f;
    }
    mCharacterCollisionBox.setExtents(lo, hi);
    mCollisionObject->setLocalBox(mCollisionModelBox);
}

// Must run before the body first moves. The positions are in the vehicle's own frame and in
// particle order, which is how reset and resetBody write them back.
void Vehicle::captureRestShape() {
    mRestShape.clear();
    for (const auto& particle : mParticleSystem->particles())
        mRestShape.push_back(particle->position());
}

void Vehicle::addSlot(const VehicleSlot& slot) {
    mSlots.push_back(slot);
    // The slot is copied from the specification, and whatever occupant it carries must not come
    // along.
    mSlots.back().occupant = nullptr;
}

// The vehicle takes over the weapon and deletes it in its destructor. Turrets have to be added in
// the specification's order, since both lists are read with the same index.
void Vehicle::addTurret(Weapon* weapon) {
    VehicleTurret turret;
    turret.weapon = weapon;
    // Weapons point along negative X, the vehicle along Z; this turns the one onto the other.
    turret.mountRotation = Ogre::Vector3::NEGATIVE_UNIT_X.getRotationTo(Ogre::Vector3::UNIT_Z);
    mTurrets.push_back(turret);
    // A turret that only carries other turrets has no weapon.
    if (weapon) {
        weapon->setDropped(false);
        weapon->addToWorld();
    }
}

void Vehicle::reset(bool silent) {
    mBroken = false;
    mActive = true;
    mLocked = false;
    mRepairerSearchTimer = -1.0f;
    mRepairerFaction = -1;
    mRemoveTimer = -1.0f;
    mControlInput = Ogre::Vector3::ZERO;
    mHealth = mMaxHealth;
    mTopHitContacts.clear();
    if (mSpec) {
        mTimeToLive = mSpec->time_to_live;
        mTopHitDestroyTimer = mSpec->destroy_on_top_hit_time;
        mUnsteerableTimeToLive = mSpec->time_to_live_unsteerable;
    }
    mAiPickPreventionTimer = -1.0f;
    mFrozen = false;
    for (VehicleSlot& slot : mSlots)
        slot.occupant = nullptr;
    for (VehicleTurret& turret : mTurrets) {
        if (turret.weapon)
            turret.weapon->addToWorld();
    }
    setWaterState(WATER_DRY);
    for (ButtonState* button : mButtons)
        button->reset(false);
    for (TurretControl& control : mTurretControls) {
        control.aimMode = TurretControl::RELEASED;
        control.target = Ogre::Vector3::ZERO;
    }
    // The rest shape fits only the body it was captured from; with a different number of particles
    // the positions would land on the wrong ones, so the body is left as it is.
    if (mParticleSystem && mRestShape.size() == mParticleSystem->particles().size()) {
        const auto& particles = mParticleSystem->particles();
        for (size_t i = 0; i < particles.size(); ++i) {
            particles[i]->setPosition(mRestShape[i]);
            // Verlet integration takes velocity from the difference between the two positions, so
            // setting both alike also stops the body.
            particles[i]->setOldPosition(mRestShape[i]);
        }
        wakeBody();
    } else {
        log("ERROR, resetting vehicle");
    }
    if (mAttachedEffect)
        mAttachedEffect->setVisible(true);
    updateTransform();
    // The holder goes back to the owner without an event, as a reset is not a capture.
    setHolderId(getOwnerId(), false);
    if (silent || !mSpec)
        return;
    const ResultContext context = makeEventContext(nullptr, 1.0f);
    // Just the events whose trigger is the creation fire here; a silent reset skips them.
    for (const VehicleEvent& event : mSpec->events) {
        if (event.trigger && event.result && event.trigger->isCreate())
            event.result->apply(context);
    }
}

void Vehicle::resetControls() {
    for (VehicleTire& tire : mTires) {
        tire.spin = 0.0f;
        tire.spinAngle = 0.0f;
        tire.contactTimer = 0.0f;
        tire.surface = 0;
        tire.slip = 0.0f;
    }
    mControlInput.x = 0.0f;
    mControlInput.z = 0.0f;
    for (size_t i = 0; i < mTurrets.size(); ++i)
        resetTurretAim(int32_t(i));
}

void Vehicle::resetTurretAim(int32_t turret) {
    VehicleTurret& entry = mTurrets.at(size_t(turret));
    entry.turned = false;
    // Both lookups throw when the index is out of range, and a specification must be set.
    entry.rotation = mSpec->turrets.at(size_t(turret)).midRotation;
}

void Vehicle::resetBody(const Ogre::Quaternion& orientation) {
    if (!mParticleSystem)
        return;
    const auto& particles = mParticleSystem->particles();
    for (size_t i = 0; i < mRestShape.size() && i < particles.size(); ++i) {
        // The rest shape is turned about the origin of the vehicle's frame and then shifted to the
        // current position. The stored orientation and transform do not follow until
        // updateTransform runs.
        const Ogre::Vector3 at = mPosition + orientation * mRestShape[i];
        particles[i]->setPosition(at);
        particles[i]->setOldPosition(at);
    }
    wakeBody();
}

void Vehicle::sendSpawnEvents() {
    if (!mGame)
        return;
    if (MetaGameEvents* metagame = mGame->getMetaGameInterface())
        metagame->sendVehicleSpawnEvent(this);
    if (Journal* journal = mGame->getJournal())
        journal->onVehicleSpawned(this);
}

void Vehicle::moveTo(const Ogre::Vector3& position) {
    if (!mParticleSystem)
        return;
    // Raised by the tire radius so that the tires stand on the given point: moving to height 10
    // with a radius of 0.4 puts the tire centres at 10.4 on average. One shift for all particles
    // keeps shape and heading.
    const Ogre::Vector3 delta = position - mPosition + Ogre::Vector3(0.0f, mTireRadius, 0.0f);
    for (const auto& particle : mParticleSystem->particles()) {
        const Ogre::Vector3 at = particle->position() + delta;
        particle->setPosition(at);
        particle->setOldPosition(at);
    }
    wakeBody();
    updateTransform();
    for (size_t i = 0; i < mTurrets.size(); ++i) {
        mTurrets[i].turned = false;
        // Turrets beyond the specification's list have no mount to be placed by and are passed
        // over.
        if (mSpec && i < mSpec->turrets.size())
            placeTurretWeapon(int32_t(i), mTurrets[i], mSpec->turrets[i]);
    }
}

void Vehicle::wakeBody() {
    // Needed after particles are set by hand, since a body still marked at rest would claim to be
    // settled in a place it has just left.
    if (mParticleSystem)
        mParticleSystem->setAtRest(false);
}

bool Vehicle::isAtRest() const {
    return mParticleSystem && mParticleSystem->isAtRest();
}
