/*
 * Adds fuse, thrower, sticking and pick-up to the loose item. Entering the world arms the grenade;
 * after that the clock, terrain, objects, characters and vehicles each put their question to the
 * trigger of its definition. When the trigger accepts, the definition's result is applied with a
 * context from fillContext(), and expire() follows. An armed grenade may stick to a surface and
 * then ride along with a vehicle, while a disarmed one can be picked up by a soldier who touches
 * it. Without a definition there is no trigger, and it behaves as a plain item in most respects.
 */
#include "items/Grenade.h"

#include "config/CharacterSpec.h"
#include "core/BinaryStream.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/physics/ParticleSystem.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/Result.h"
#include "definitions/Trigger.h"
#include "game/facets/GameServices.h"
#include "items/PickupId.h"
#include "items/RotationBetween.h"
#include "items/Vehicle.h"
#include "network/Interaction.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/ObjectIds.h"
#include "world/ObjectRegistry.h"

#include <OgreMatrix3.h>

#include <cmath>
#include <sstream>

namespace {

// The grenades made without a game, which only tests make.
IdCounter& looseGrenadeIds() {
    static IdCounter ids;
    return ids;
}

// A grenade is this small unless its definition says otherwise.
const float GRENADE_RADIUS = 0.15f;
// Slower than this a soldier who touches a loose grenade picks it up.
const float PICKUP_SPEED = 0.05f;

bool finiteOffset(const Ogre::Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool finiteRotation(const Ogre::Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

}  // namespace

void resetGrenadeIds() {
    looseGrenadeIds().reset();
}

int32_t peekGrenadeId() {
    return looseGrenadeIds().peek();
}

Grenade::Grenade(IdCounter& ids) : mId(ids.take()) {
    setRadius(GRENADE_RADIUS);
}

Grenade::Grenade() : Grenade(looseGrenadeIds()) {}

Grenade::~Grenade() {
    // The base destructor cannot reach Grenade::removeFromWorld() any more, so the handle has to
    // be emptied here, or its holders would keep pointing at a destroyed grenade.
    mThrower.release();
    releaseHandle();
}

void Grenade::releaseHandle() {
    // Holders of further counts see an empty handle and let go themselves.
    mHandle.clear();
    mHandle.release();
}

void Grenade::setId(int32_t id) {
    if (id >= 0)
        mId = id;
}

int32_t Grenade::getSpecIndex() const {
    // -1 stands for a grenade without a definition.
    return mSpec ? mSpec->getIndex() : -1;
}

void Grenade::applySpecPhysics() {
    if (mSpec) {
        if (mSpec->projectile.rotation == 1)
            randomizeSpin();
        setGravity(mSpec->projectile.pulldown_in_air);
        setRadius(mSpec->dropParameters.radius);
    }
    // Sets the same water state again for its side effect: this carries the new gravity to the
    // particle. In water it also runs the terrain rule through applyWaterPhysics().
    setInWater(isInWater());
}

void Grenade::setArmed(bool armed) {
    mArmed = armed;
    if (!mSpec)
        return;
    const float openTime = mSpec->dropParameters.time_to_live_out_in_the_open;
    // A time trigger counts the fuse down while armed. With the other triggers an armed grenade
    // has no time limit and waits for its event. Once disarmed, both kinds lie for the open-ground
    // time and then expire. Each call starts the time afresh.
    if (mSpec->projectile.triggerKind == ProjectileSpec::TRIGGER_TIME)
        setLifetime(true, armed ? mSpec->projectile.time_to_live : openTime);
    else if (armed)
        setLifetime(false, 0.0f);
    else
        setLifetime(true, openTime);
}

void Grenade::disarm() {
    if (!mArmed)
        return;
    // Only the person is let go; mThrowerFaction keeps its value.
    mThrower.release();
    setArmed(false);
    unstick();
}

void Grenade::detonateRemotely() {
    Trigger* trigger = mSpec ? mSpec->projectile.getTrigger() : nullptr;
    if (!isLive() || !trigger || !trigger->isCharacterInput())
        return;
    ResultContext context;
    // The time left is passed as -1, since the thrower's input and not the clock sets this off.
    fillContext(context, -1.0f);
    if (Result* result = mSpec->projectile.getResult())
        result->apply(context);
    expire();
}

void Grenade::setThrower(Person* thrower) {
    mThrower.release();
    if (!thrower)
        return;
    mThrower = thrower->acquireHandle();
    // The faction is copied so that it is still known when the handle has become empty. Passing no
    // thrower leaves the earlier faction in place.
    mThrowerFaction = thrower->getFactionId();
}

void Grenade::ignoreVehicle(Vehicle* vehicle) {
    // update() counts this down and forgets the vehicle when it falls below 0.
    mVehicleIgnoreTimer = VEHICLE_IGNORE_TIME;
    mIgnoredVehicle = vehicle;
}

void Grenade::addToWorld() {
    FreeItem::addToWorld();
    setArmed(true);
    // The handle must be empty on entry, so a grenade has to be removed from the world before it
    // is added again; otherwise the program stops here.
    if (!mHandle.isEmpty()) {
        std::ostringstream old;
        old << static_cast<const void*>(mHandle.get());
        log("CHECK: adding grenade to world, old still exists, " + old.str());
        fatalError();
    }
    mHandle = ZKT::Handle<Grenade>(this);
    mAlerted = false;
    // A thrower set before this call is lost, so setThrower() belongs after addToWorld().
    mThrower.release();
}

void Grenade::removeFromWorld() {
    FreeItem::removeFromWorld();
    releaseHandle();
}

void Grenade::update(float dt) {
    Trigger* trigger = mSpec ? mSpec->projectile.getTrigger() : nullptr;
    // Asked before FreeItem::update() takes dt off the lifetime, so the trigger sees the time left
    // at the start of the step along with the step's length.
    if (isLive() && trigger && trigger->isTimeReached(getLifetime(), dt)) {
        ResultContext context;
        fillContext(context, getLifetime());
        if (Result* result = mSpec->projectile.getResult())
            result->apply(context);
        expire();
    }
    if (mStuck && mAttachment.vehicle) {
        Vehicle* vehicle = mAttachment.vehicle;
        if (vehicle->isActive()) {
            // Turns the stored offset into the world again: offset (0, 1, 0) on an unturned
            // vehicle at (10, 0, 0) puts the grenade at (10, 1, 0). setPosition() also removes any
            // velocity. When the vehicle is no longer active, the grenade comes loose and falls.
            setPosition(vehicle->getPosition() + vehicle->getOrientation() * mAttachment.offset);
            setOrientation(vehicle->getOrientation() * mAttachment.relativeOrientation);
        } else {
            unstick();
        }
    }
    GameServices* game = getGame();
    // In slave mode this is not decided here.
    if (mArmed && mSpec && mSpec->projectile.triggerKind == ProjectileSpec::TRIGGER_REMOTE &&
        !(game && game->isSlaveMode())) {
        // A charge nobody can set off any more goes away quietly.
        if (Person* thrower = mThrower.get()) {
            if (thrower->isDead())
                expire();
        }
    }
    // Runs after the grenade has followed its vehicle, so the water test uses the new position.
    FreeItem::update(dt);
    if (mThrowGraceTimer >= 0.0f)
        mThrowGraceTimer -= dt;
    if (mVehicleIgnoreTimer >= 0.0f) {
        mVehicleIgnoreTimer -= dt;
        if (mVehicleIgnoreTimer < 0.0f)
            mIgnoredVehicle = nullptr;
    }
}

float Grenade::getVisibleHeight() const {
    return mSpec ? mSpec->dropParameters.visible_height : FreeItem::getVisibleHeight();
}

bool Grenade::canBePickedUpBy(const Person* person) const {
    return person && person->canTakeMoreGrenades(getSpecIndex());
}

void Grenade::alignToSurface(const Ogre::Vector3& normal) {
    // Unlike the base class, this does not keep the heading: it turns the axis that the definition
    // names as up onto the normal.
    if (mSpec && mSpec->dropParameters.groundAlign)
        rotateLocalAxisTo(normal, mSpec->dropParameters.on_ground_up);
}

void Grenade::groundContact(const Ogre::Vector3& point, const Ogre::Vector3& normal, bool allowRest,
                            float& impactSpeed) {
    // Once the throw grace is over, a stuck grenade ignores further contacts. Neither this return
    // nor stick() changes impactSpeed.
    if (mStuck && isThrowGraceOver())
        return;
    if (mArmed && mSpec && mSpec->projectile.collision == 1)
        stick(point, normal);
    else
        FreeItem::groundContact(point, normal, allowRest, impactSpeed);
}

void Grenade::stick(const Ogre::Vector3& point, const Ogre::Vector3& normal) {
    setPosition(point + normal * STICK_DISTANCE);
    // X cross Y is (0, 0, 1). It is handed over for a normal pointing straight down, where Y and
    // the normal are opposite and fix no axis of their own.
    const Ogre::Vector3 halfTurnAxis = Ogre::Vector3::UNIT_X.crossProduct(Ogre::Vector3::UNIT_Y);
    setOrientation(rotationBetween(Ogre::Vector3::UNIT_Y, normal, halfTurnAxis));
    mStuck = true;
    // setPosition() has removed the velocity; without acceleration too, the particle stays where
    // it is instead of being pulled off the surface.
    if (Verlet::Particle* particle = getParticle())
        particle->setAcceleration(Ogre::Vector3::ZERO);
}

void Grenade::unstick() {
    mStuck = false;
    mAttachment.vehicle = nullptr;
    // Gives the particle its gravity back, which stick() had set to zero. If the grenade is under
    // water, the next updateWater() notices and switches it over.
    setInWater(false);
}

void Grenade::hitVehicle(Vehicle* vehicle) {
    // The first vehicle hit while stuck is kept; later ones do not replace it.
    if (mStuck && vehicle && !mAttachment.vehicle) {
        mAttachment.vehicle = vehicle;
        const Ogre::Matrix4& inverse = vehicle->getInverseTransform();
        // Stores place and rotation as seen from the vehicle, the reverse of what update()
        // computes. A grenade at (10, 1, 0) on an unturned vehicle at (10, 0, 0) gets offset (0,
        // 1, 0).
        mAttachment.offset = inverse * getPosition();
        mAttachment.relativeOrientation = Ogre::Quaternion(inverse.linear()) * getOrientation();
    }
    Trigger* trigger = mSpec ? mSpec->projectile.getTrigger() : nullptr;
    if (isLive() && trigger && trigger->acceptsVehicle(vehicle, mThrowerFaction)) {
        ResultContext context;
        fillContext(context, getLifetime());
        if (Result* result = mSpec->projectile.getResult())
            result->applyToVehicle(context, vehicle);
        expire();
    }
}

bool Grenade::collidesWithCharactersAtRest() const {
    return mSpec ? mSpec->projectile.characterCollider : true;
}

bool Grenade::collidesWithVehiclesAtRest() const {
    return mSpec ? mSpec->projectile.vehicleCollider : true;
}

void Grenade::onTerrainImpact(float impactSpeed) {
    FreeItem::onTerrainImpact(impactSpeed);
    // The terrain rule runs whatever the speed, even for an impact too soft to be heard.
    applyTerrainRule();
}

void Grenade::onStaticObjectImpact(StaticObject* object, float impactSpeed) {
    // The base method calls the virtual onTerrainImpact(), so the terrain rule has its turn first.
    // That is why isLive() has to be asked after this call.
    FreeItem::onStaticObjectImpact(object, impactSpeed);
    Trigger* trigger = mSpec ? mSpec->projectile.getTrigger() : nullptr;
    if (!isLive() || !trigger || !trigger->acceptsStaticObject(object))
        return;
    ResultContext context;
    fillContext(context, getLifetime());
    if (Result* result = mSpec->projectile.getResult())
        result->applyToStaticObject(context, object);
    expire();
}

void Grenade::applyWaterPhysics() {
    FreeItem::applyWaterPhysics();
    // Reaching water counts as touching terrain, so a grenade can go off on the switch from air to
    // water.
    applyTerrainRule();
}

void Grenade::applyTerrainRule() {
    Trigger* trigger = mSpec ? mSpec->projectile.getTrigger() : nullptr;
    if (!isLive() || !trigger || !trigger->acceptsTerrain(getPosition()))
        return;
    ResultContext context;
    fillContext(context, getLifetime());
    if (Result* result = mSpec->projectile.getResult())
        result->applyToTerrain(context);
    expire();
}

void Grenade::onCharacterContact(Character* character, const Ogre::Vector3& push, float speed) {
    if (!character)
        return;
    Person* person = character->getPerson();
    const CharacterSpec* characterSpec = character->getCharacterSpec();
    // Pick-up comes first and needs a disarmed, slow grenade and a living soldier with room for
    // it. It ends the contact, so the grenade is not also pushed away.
    if (!mArmed && !character->isDead() && speed < PICKUP_SPEED && characterSpec &&
        characterSpec->CAN_USE_INVENTORY && person && person->canTakeMoreGrenades(getSpecIndex())) {
        GameServices* game = getGame();
        if (Interaction* interaction = game ? game->getRegistry().getInteraction() : nullptr)
            interaction->equipItem(character, makeGrenadePickupId(game, this), 0, -1, false);
        return;
    }
    Trigger* trigger = mSpec ? mSpec->projectile.getTrigger() : nullptr;
    if (mArmed && trigger && trigger->acceptsCharacter(character, mThrowerFaction)) {
        // An expired grenade applies no second result, but the contact still ends here without a
        // push.
        if (!isExpired()) {
            ResultContext context;
            fillContext(context, getLifetime());
            if (Result* result = mSpec->projectile.getResult())
                result->applyToCharacter(context, character, -1);
            expire();
        }
        return;
    }
    if (!mStuck)
        pushBy(push);
}

void Grenade::onVehicleContact(Vehicle* vehicle) {
    if (mArmed)
        hitVehicle(vehicle);
}

void Grenade::fillContext(ResultContext& context, float timeLeft) const {
    context.game = getGame();
    context.position = getPosition();
    const Ogre::Vector3 velocity = getVelocity();
    // A grenade that is practically still has no direction, and dividing by its length would fail;
    // the context then keeps its own default. Velocity (0.03, 0, 0.04) has length 0.05 and gives
    // (0.6, 0, 0.8).
    if (velocity.length() > 1e-8f)
        context.direction = velocity / velocity.length();
    context.normal = Ogre::Vector3::UNIT_Y;
    // May be null when the thrower is gone; the faction below is still given.
    context.person = mThrower.get();
    context.timeLeft = timeLeft;
    context.factionId = mThrowerFaction;
    context.weaponIndex = mSourceWeaponIndex;
}

void Grenade::write(std::ostream& out) const {
    FreeItem::write(out);
    writeFloat(out, mThrowGraceTimer);
    writeUInt32(out, uint32_t(mId));
    const Person* thrower = mThrower.get();
    // Persons and vehicles go out as ids, with -1 for none, because a pointer means nothing to the
    // reader. The attachment is written for a stuck grenade only, and read() relies on the same
    // rule.
    writeInt32(out, thrower ? thrower->getId() : -1);
    writeBool(out, mArmed);
    writeBool(out, mStuck);
    if (mStuck) {
        writeInt32(out, mAttachment.vehicle ? mAttachment.vehicle->getId() : -1);
        writeVector3(out, mAttachment.offset);
        writeQuaternion(out, mAttachment.relativeOrientation);
    }
    writeIndexByte(out, mThrowerFaction);
}

void Grenade::read(std::istream& in) {
    // This may call addToWorld(), which arms the grenade and drops the thrower, so the grenade's
    // own fields have to be read after it.
    FreeItem::read(in, false);
    float graceTimer = 0.0f;
    readFloat(in, graceTimer, false);
    if (std::isfinite(graceTimer))
        mThrowGraceTimer = graceTimer;
    uint32_t id = 0;
    readUInt32(in, id, false);
    // A value above the signed range turns negative, and setId() ignores it: 0xFFFFFFFF becomes -1
    // and the present id stays.
    setId(int32_t(id));
    int32_t personId = -1;
    readInt32(in, personId, false);
    GameServices* game = getGame();
    setThrower(personId >= 0 && game ? game->getRegistry().findPerson(personId) : nullptr);
    // Read straight into the fields: setArmed() would restart the lifetime that FreeItem::read()
    // has just taken from the stream.
    readBool(in, mArmed, false);
    readBool(in, mStuck, false);
    if (mStuck) {
        int32_t vehicleId = -1;
        readInt32(in, vehicleId, false);
        mAttachment.vehicle = vehicleId >= 0 && game ? game->getRegistry().findVehicle(vehicleId) : nullptr;
        Ogre::Vector3 offset;
        Ogre::Quaternion relative;
        readVector3(in, offset, false);
        readQuaternion(in, relative, false);
        if (finiteOffset(offset))
            mAttachment.offset = offset;
        if (finiteRotation(relative))
            mAttachment.relativeOrientation = relative;
        // Joining the world gave the particle gravity; a stuck grenade must lose it again, as in
        // stick().
        if (Verlet::Particle* particle = getParticle())
            particle->setAcceleration(Ogre::Vector3::ZERO);
    }
    // Comes after setThrower(), so the faction from the stream replaces the one copied from the
    // person.
    readIndexByte(in, mThrowerFaction, false);
}

void Grenade::updateVisibility() {
    const GameServices* game = getGame();
    if (!game || !game->isFovEnabled() || !isDropped())
        return;
    // A dropped grenade of the player's own faction is shown even outside his view.
    setVisible(mThrowerFaction == game->getPlayerFactionId() || isInView());
}

void Grenade::spin(float dt) {
    if (mStuck)
        return;
    if (mSpec && mSpec->projectile.rotation == 1)
        FreeItem::spin(dt);
    else
        setOrientation(orientationAlongVelocity(getVelocity(), getOrientation()));
}

void Grenade::onStop() {
    // Reached through FreeItem::spin(), so it concerns tumbling grenades; it levels them on the
    // surface they touched last.
    if (mSpec && mSpec->dropParameters.groundAlign)
        alignToSurface(getContactNormal());
}

const SoundTable& Grenade::getSoundTable() const {
    return mSpec ? mSpec->dropParameters.impactSounds : FreeItem::getSoundTable();
}

void Grenade::reserveFor(const std::string& playerName) {
    // Without a definition the time is -1, and setReservedFor() clears such a reservation at once.
    startReservation(playerName, mSpec ? mSpec->dropParameters.player_death_drop_owner_lock_time : -1.0f);
}
