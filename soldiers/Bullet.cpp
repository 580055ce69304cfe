/*
 * Flies a bullet and turns what it meets into effects. The hit methods put the same question to
 * the definition's trigger: if it accepts, the result is applied with a fresh context and the
 * bullet is marked finished. Between hits, update follows the water line and runs down the time to
 * live. Without a definition there is no trigger, so hits are refused and time alone ends the
 * flight. attach has to come first, because update, the hit methods and the position setters use
 * the particle without testing it.
 */
#include "soldiers/Bullet.h"

#include "app/headless/VisualObject.h"
#include "core/BinaryStream.h"
#include "core/physics/ParticleSystem.h"
#include "definitions/BulletSpec.h"
#include "definitions/Result.h"
#include "definitions/Trigger.h"
#include "game/facets/GameServices.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"
#include "world/World.h"
#include "world/BlockGrid.h"

#include <istream>
#include <ostream>

namespace {

const float AIR_DAMPING = 1.0f;
const float BULLET_WATER_DAMPING = 0.85f;
// Until a definition gives the fall.
const Ogre::Vector3 INITIAL_ACCELERATION(0.0f, -4.0f, 0.0f);

// The last step taken, current position minus previous, brought to length one. A bullet that has
// hardly moved gives back its tiny or zero vector as it is, so callers can't count on unit length.
Ogre::Vector3 flightDirection(const Verlet::Particle* particle) {
    Ogre::Vector3 direction = particle->position() - particle->oldPosition();
    if (direction.length() > 1e-8f)
        direction.normalise();
    return direction;
}

}  // namespace

Bullet::Bullet() = default;

Bullet::~Bullet() {
    // A bullet that was never attached has no particle to give back, and the particle system may
    // be gone before the bullet is.
    if (particle && game && game->getItemParticleSystem())
        game->getItemParticleSystem()->removeParticle(particle);
    particle = nullptr;
    visual.reset();
}

void Bullet::attach(GameServices* newGame) {
    game = newGame;
    particle = game->getItemParticleSystem()->addParticle(Ogre::Vector3::ZERO, 1.0f);
    particle->setAcceleration(INITIAL_ACCELERATION);
    // Ends with the medium so that a definition set before attach still counts: its fall replaces
    // the initial one of -4. setSpec and attach can therefore come in either order.
    applyMedium(false);
}

void Bullet::setSpec(BulletSpec* newSpec) {
    spec = newSpec;
    // Clearing the definition leaves the time to live and the fall as they were.
    if (!spec)
        return;
    timeToLive = spec->projectile.time_to_live;
    if (particle)
        particle->setAcceleration(Ogre::Vector3(0.0f, spec->projectile.pulldown_in_air, 0.0f));
}

// Air and water differ here in damping alone; the fall is the definition's air value in both.
void Bullet::applyMedium(bool water) {
    if (!particle)
        return;
    particle->setDamping(water ? BULLET_WATER_DAMPING : AIR_DAMPING);
    if (spec)
        particle->setAcceleration(Ogre::Vector3(0.0f, spec->projectile.pulldown_in_air, 0.0f));
}

void Bullet::setOwner(Person* person) {
    // Released first, so that a null person leaves the bullet without an owner.
    owner.release();
    if (person)
        owner = person->acquireHandle();
}

void Bullet::setPosition(const Ogre::Vector3& position) {
    particle->setPosition(position);
    particle->setOldPosition(position);
    if (visual)
        visual->setPosition(position);
}

void Bullet::displace(const Ogre::Vector3& offset) { particle->displace(offset); }

Ogre::Vector3 Bullet::getPosition() const { return particle ? particle->position() : Ogre::Vector3::ZERO; }

Ogre::Vector3 Bullet::getPreviousPosition() const {
    return particle ? particle->oldPosition() : Ogre::Vector3::ZERO;
}

void Bullet::setVisual(Visual::Object* object) { visual.reset(object); }

void Bullet::updateVisual(float dt) {
    if (visual)
        visual->update(dt);
}

// The faction the trigger judges vehicles and characters against. It is looked up at the moment of
// impact, so a bullet whose owner has gone reports -1.
int32_t Bullet::ownerFactionId() const {
    const Person* person = owner.get();
    return person ? person->getFactionId() : -1;
}

// Owner and time left are read at the call, so the result gets a null person if the owner has gone
// since the shot.
ResultContext Bullet::context(const Ogre::Vector3& position, const Ogre::Vector3& direction,
                              const Ogre::Vector3& normal) const {
    ResultContext result;
    result.game = game;
    result.position = position;
    result.direction = direction;
    result.normal = normal;
    result.person = owner.get();
    result.timeLeft = timeToLive;
    result.weaponIndex = weaponIndex;
    return result;
}

const Trigger* Bullet::trigger() const { return spec ? spec->projectile.trigger.get() : nullptr; }

Result* Bullet::result() const { return spec ? spec->projectile.result.get() : nullptr; }

void Bullet::update(float dt) {
    const bool underWater = game && game->getBlockGrid().getWaterLevel(particle->position()) > particle->position().y;
    // The medium is set only when the bullet crosses the surface. The flag starts false, which
    // matches the air settings attach made.
    if (underWater != inWater) {
        applyMedium(underWater);
        inWater = underWater;
    }
    // The trigger is asked before the step is taken off the clock. With 0.01 left and a step of
    // 0.02 it sees 0.01 and can still act; then the time falls to -0.01 and the bullet ends.
    if (trigger() && trigger()->isTimeReached(timeToLive, dt)) {
        if (result())
            result()->apply(context(particle->position(), flightDirection(particle), Ogre::Vector3::UNIT_Y));
        finished = true;
    }
    timeToLive -= dt;
    // Exactly zero left is not yet the end: the bullet lives for one more step.
    if (timeToLive < 0.0f)
        finished = true;
}

void Bullet::onFlatHit(const Ogre::Vector3& position, const Ogre::Vector3& direction) {
    if (trigger() && trigger()->acceptsTerrain(position)) {
        if (result())
            result()->applyToTerrain(context(position, direction, Ogre::Vector3::UNIT_Y));
        finished = true;
    }
    particle->setPosition(position);
}

void Bullet::onTerrainHit(const Ogre::Vector3& position, const Ogre::Vector3& direction) {
    Ogre::Vector3 hit = position;
    // The trigger judges the point as the caller gave it. The terrain height is put in afterwards,
    // for the effect and the particle.
    if (trigger() && trigger()->acceptsTerrain(position)) {
        Ogre::Vector3 normal = Ogre::Vector3::UNIT_Y;
        if (game && game->getBlockGrid().getWorld()) {
            float height = hit.y;
            normal = game->getBlockGrid().getWorld()->getNormalAndHeight(position, &height);
            hit.y = height;
        }
        if (result())
            result()->applyToTerrain(context(hit, direction, normal));
        finished = true;
    }
    particle->setPosition(hit);
}

void Bullet::onVehicleHit(Vehicle* vehicle, const Ogre::Vector3& point, const Ogre::Vector3& direction) {
    if (trigger() && trigger()->acceptsVehicle(vehicle, ownerFactionId())) {
        // No surface normal is known here, so the surface is taken to face the shot squarely: a
        // direction of (1, 0, 0) gives the normal (-1, 0, 0).
        if (result())
            result()->applyToVehicle(context(point, direction, -direction), vehicle);
        finished = true;
    }
    particle->setPosition(point);
}

void Bullet::onStaticObjectHit(StaticObject* object, const Ogre::Vector3& point, const Ogre::Vector3& direction,
                               bool test) {
    if (!test)
        return;
    // A refused hit moves the particle to the point and the bullet flies on.
    if (!trigger() || !trigger()->acceptsStaticObject(object)) {
        particle->setPosition(point);
        return;
    }
    if (result())
        result()->applyToStaticObject(context(point, direction, -direction), object);
    finished = true;
}

void Bullet::onCharacterHit(Character* character, const Ogre::Vector3& point, const Ogre::Vector3& direction,
                            int32_t boneIndex) {
    if (trigger() && trigger()->acceptsCharacter(character, ownerFactionId())) {
        if (result())
            result()->applyToCharacter(context(point, direction, -direction), character, boneIndex);
        finished = true;
    }
    particle->setPosition(point);
}

void Bullet::onCharacterShieldHit(Character* character, const Ogre::Vector3& point, const Ogre::Vector3& direction,
                                  int32_t shieldIndex) {
    // Shields are tested by collider alone; unlike a hit on the body, the owner's faction plays no
    // part.
    if (trigger() && trigger()->hasCharacterCollider(character)) {
        if (result())
            result()->applyToCharacterShield(context(point, direction, -direction), character, shieldIndex);
        finished = true;
    }
    particle->setPosition(point);
}

void Bullet::onVehicleShieldHit(Vehicle* vehicle, const Ogre::Vector3& point, const Ogre::Vector3& direction,
                                int32_t shieldIndex) {
    if (trigger() && trigger()->hasVehicleCollider(vehicle)) {
        if (result())
            result()->applyToVehicleShield(context(point, direction, -direction), vehicle, shieldIndex);
        finished = true;
    }
    particle->setPosition(point);
}

// read takes the fields in this same order, so both must change together. The definition, the
// weapon index and the water flag are not in the record.
void Bullet::write(std::ostream& stream) const {
    writeVector3(stream, getPosition());
    writeVector3(stream, getPreviousPosition());
    writeBool(stream, finished);
    writeFloat(stream, timeToLive);
    const Person* person = owner.get();
    writeInt32(stream, person ? person->getId() : -1);
}

void Bullet::read(std::istream& stream) {
    Ogre::Vector3 position;
    Ogre::Vector3 previousPosition;
    bool readFinished = false;
    float time = 0.0f;
    int32_t personId = -1;
    readVector3(stream, position, false);
    readVector3(stream, previousPosition, false);
    readBool(stream, readFinished, false);
    readFloat(stream, time, false);
    readInt32(stream, personId, false);
    // Everything is read into locals up to here, so a failed stream leaves position, time and
    // owner untouched.
    if (stream.fail() || !particle)
        return;
    particle->setPosition(position);
    particle->setOldPosition(previousPosition);
    finished = readFinished;
    timeToLive = time;
    // A negative id, or a bullet without a game, clears the present owner. The water flag is not
    // restored; the next update corrects the medium if it differs.
    setOwner(personId >= 0 && game ? game->getRegistry().findPerson(personId) : nullptr);
}
