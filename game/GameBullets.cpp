/*
 * Fires bullets, moves them and settles what each step hits. A new bullet is swept over its first
 * stretch before it joins the registry; from then on each update moves the bullets, sweeps the
 * segment they covered and drops the finished ones. A sweep asks for characters, static objects,
 * vehicles and ground separately, compares the distances and reports the nearest hit to the
 * bullet. The bullet itself records whether it is finished, so the sweep never deletes it; that is
 * left to the callers.
 */
#include "game/Game.h"

#include "app/headless/VisualManagerInterface.h"
#include "core/MathUtil.h"
#include "core/RandomGenerator.h"
#include "core/geometry/Intersections.h"
#include "definitions/WeaponSpec.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Bullet.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/Platform.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <OgreMath.h>
#include <OgreRay.h>

#include <istream>
#include <vector>

// Bullets in flight: firing, the per-step sweep and the ray queries it asks.

namespace {

// Nothing counts as hit beyond this.
const float BULLET_RAY_LIMIT = 10000.0f;
// A friend's box is narrower when friendly fire is off.
const float FRIENDLY_BOX_FACTOR = 0.75f;
// A step ending under the ground hits it at this share of its length.
const float GROUND_HIT_SHARE = 0.9f;
// Moves the effect forward from the muzzle along the line of fire.
const float MUZZLE_EFFECT_OFFSET = 0.3f;

// The static objects of a sweep, kept between steps.
std::vector<StaticObject*> bulletSweepStatics;

// A vector of 1e-8 or shorter comes back unchanged, so the result is of unit length only for a
// real movement.
Ogre::Vector3 bulletDirection(const Ogre::Vector3& v) {
    Ogre::Vector3 out = v;
    if (out.length() > 1e-8f)
        out.normalise();
    return out;
}

// The upright box around both ends of the step, used as a cheap overlap test before the exact ray
// tests.
Ogre::AxisAlignedBox segmentBox(const Ogre::Ray& ray, float length) {
    Ogre::AxisAlignedBox box;
    box.merge(ray.getOrigin());
    box.merge(ray.getPoint(length));
    return box;
}

// The kinds a sweep can hit, in the order that wins on equal distances.
enum BulletHitKind {
    // The values index the distances in sweepBullet, and the last one doubles as the array size,
    // so a new kind has to be placed before it.
    SWEEP_BODY = 0,
    SWEEP_STATIC,
    SWEEP_GROUND,
    SWEEP_VEHICLE,
    SWEEP_SHIELD,
    SWEEP_VEHICLE_SHIELD,
    SWEEP_NONE
};

}  // namespace

// The velocity is the displacement of one step, not a speed per second: the first sweep runs from
// the muzzle to muzzle + velocity.
void Game::fireBullet(const Ogre::Vector3& muzzle, const Ogre::Vector3& velocity, Character* shooter,
                      int32_t weaponIndex) {
    const WeaponSpec* spec = contentTables->getWeaponSpec(weaponIndex);
    // An unknown weapon falls back to the first one. The bullet still keeps the index it was asked
    // for, while the effects use the index of the weapon found.
    if (!spec)
        spec = contentTables->getWeaponSpec(0);
    if (!spec)
        return;
    Bullet* bullet = new Bullet();
    bullet->attach(this);
    // The person is kept as owner; the ray query uses him to leave out the shooter and to
    // recognise his faction.
    bullet->setOwner(shooter ? shooter->getPerson() : nullptr);
    bullet->setSpec(spec->bullet);
    bullet->setWeaponIndex(weaponIndex);
    // Needed before the sweep, which reads the bullet's height when it meets a transparent object.
    bullet->setPosition(muzzle);
    const Ogre::Vector3 direction = bulletDirection(velocity);
    sweepBullet(bullet, muzzle, muzzle + velocity);

    if (shooter && effectSystem) {
        // Without the fov setting the shooter counts as seen; with it, he has to be visible for
        // the effects to play.
        const bool seen = !matchSettings.fov || shooter->isVisible();
        if (!spec->suppressed && seen)
            playWeaponEffects(spec->getIndex(), muzzle + MUZZLE_EFFECT_OFFSET * direction, direction);
    }
    // A bullet that ended in its first stretch was never registered, so it is deleted here and
    // gets no visual.
    if (bullet->isFinished()) {
        delete bullet;
        return;
    }
    addBullet(bullet, muzzle, velocity);
    // The view kicks by the weapon's spread.
    if (shooter && visualManager && shooter == getPlayerCharacter())
        visualManager->requestVisualCue(direction, spec->spread_range);
}

// The bullet is placed at its start and given its visual there, then displaced by one step. From
// here on the registry holds it, and updateBullets removes it.
void Game::addBullet(Bullet* bullet, const Ogre::Vector3& position, const Ogre::Vector3& velocity) {
    bullet->setPosition(position);
    if (visualManager)
        bullet->setVisual(visualManager->createBulletVisual(bullet));
    bullet->displace(velocity);
    objectRegistry->mutableBullets().push_back(bullet);
}

void Game::readBullet(std::istream& in) {
    Bullet* bullet = new Bullet();
    bullet->attach(this);
    bullet->read(in);
    // Tested after the read, so a bullet with partly read fields is dropped instead of joining the
    // registry.
    if (!in) {
        delete bullet;
        return;
    }
    const Ogre::Vector3 position = bullet->getPosition();
    // The last step's move is recovered from the two stored positions: from (0, 1, 0) to (4, 1, 0)
    // gives (4, 0, 0).
    addBullet(bullet, position, position - bullet->getPreviousPosition());
}

// Three passes: the bullets all move before the first hit is settled, and finished ones stay
// listed until the sweeps are over.
void Game::updateBullets(float dt) {
    if (paused)
        return;
    const std::vector<Bullet*>& bullets = objectRegistry->getBullets();
    for (Bullet* bullet : bullets)
        bullet->update(dt);
    // Size and element are read anew each turn, so a bullet added by a hit would not break the
    // loop.
    for (size_t i = 0; i < bullets.size(); ++i) {
        Bullet* bullet = bullets[i];
        sweepBullet(bullet, bullet->getPreviousPosition(), bullet->getPosition());
    }
    for (size_t i = 0; i < bullets.size();) {
        if (bullets[i]->isFinished()) {
            // The index stays where it is, because another bullet takes the freed place and would
            // otherwise be skipped.
            objectRegistry->removeBulletAt(bullets[i], int32_t(i));
            continue;
        }
        ++i;
    }
}

// Settles at most one hit per call. A step of zero length hits nothing, since a distance has to be
// below the length to count.
void Game::sweepBullet(Bullet* bullet, const Ogre::Vector3& from, const Ogre::Vector3& to) {
    if (!bullet)
        return;
    const float length = (to - from).length();
    const Ogre::Vector3 direction = bulletDirection(to - from);
    const Ogre::Ray ray(from, direction);
    WorldBlock* block = blockGrid->getBlockAt(from);
    // One distance for each kind, with -1 for no hit.
    float distances[SWEEP_NONE];
    for (float& distance : distances)
        distance = -1.0f;

    int32_t bodyPart = -1;
    int32_t shieldIndex = -1;
    Character* character = raycastCharactersForBullet(ray, length, block, bullet->getOwner(), bodyPart,
                                                      distances[SWEEP_BODY], shieldIndex, distances[SWEEP_SHIELD]);
    StaticObject* object = raycastStaticObjects(ray, length, block, distances[SWEEP_STATIC]);
    Vehicle* vehicle = nullptr;
    float vehicleDistance = -1.0f;
    int32_t vehicleShield = -1;
    // The query is not told the step's length, so a vehicle further away can come back; the range
    // test below discards it.
    blockGrid->findVehicleHitByRay(ray, block, &vehicle, &vehicleDistance, &vehicleShield);
    if (vehicle)
        distances[vehicleShield < 0 ? SWEEP_VEHICLE : SWEEP_VEHICLE_SHIELD] = vehicleDistance;
    Platform* platform = nullptr;
    // Only the end of the step is compared with the ground. For a length of 10 that ends below it,
    // the hit is placed at 9.
    const float ground = blockGrid->getPlatformOrTerrainHeightWithObject(to, blockGrid->getBlockAt(to), &platform);
    if (ground > to.y)
        distances[SWEEP_GROUND] = GROUND_HIT_SHARE * length;

    int32_t kind = SWEEP_NONE;
    for (int32_t candidate = 0; candidate < SWEEP_NONE; ++candidate) {
        const float d = distances[candidate];
        // A hit exactly at the end is left out and would lie at 0 in a step starting there.
        // Written as a negation, the test also rejects a distance that is not a number.
        if (!(d >= 0.0f && d < length))
            continue;
        if ((candidate == SWEEP_BODY && !character) || (candidate == SWEEP_SHIELD && !character) ||
            (candidate == SWEEP_STATIC && !object))
            continue;
        if (kind == SWEEP_NONE || d < distances[kind])
            kind = candidate;
    }
    if (kind == SWEEP_NONE)
        return;
    Ogre::Vector3 point = from + direction * distances[kind];
    switch (kind) {
    case SWEEP_BODY:
        bullet->onCharacterHit(character, point, direction, bodyPart);
        break;
    case SWEEP_STATIC: {
        bool hit = true;
        // A random draw decides for transparent objects: with a transparency of 0.3, a draw of 0.5
        // hits and 0.2 does not. If the object has a cover height, a bullet no higher than the
        // object's position hits without a draw.
        if (object->isTransparent() &&
            (!object->hasCoverHeight() || bullet->getPosition().y > object->getPosition().y))
            hit = randomUnit() > object->getTransparency();
        bullet->onStaticObjectHit(object, point, direction, hit);
        break;
    }
    case SWEEP_GROUND:
        // On a platform the point is lifted to its height; on terrain it stays on the bullet's
        // path.
        if (platform)
            point.y = ground;
        bullet->onTerrainHit(point, direction);
        break;
    case SWEEP_VEHICLE:
        bullet->onVehicleHit(vehicle, point, direction);
        break;
    case SWEEP_SHIELD:
        bullet->onCharacterShieldHit(character, point, direction, shieldIndex);
        break;
    case SWEEP_VEHICLE_SHIELD:
        bullet->onVehicleShieldHit(vehicle, point, direction, vehicleShield);
        break;
    default:
        break;
    }
}

// Returns one character for both kinds of hit. At most one of the two distances is set by a hit,
// and it tells whether the body or the shield was struck.
Character* Game::raycastCharactersForBullet(const Ogre::Ray& ray, float length, WorldBlock* block,
                                            const Person* shooter, int32_t& bodyPart, float& bodyDistance,
                                            int32_t& shieldIndex, float& shieldDistance) {
    bodyPart = -1;
    bodyDistance = -1.0f;
    shieldIndex = -1;
    shieldDistance = -1.0f;
    if (!block)
        return nullptr;
    const Ogre::Vector3& origin = ray.getOrigin();
    Character* found = nullptr;
    float nearest = BULLET_RAY_LIMIT;
    for (Character* character : objectRegistry->getCharacters()) {
        if (!character || (shooter && character->getPerson() == shooter) || character->isDead() ||
            character->isHiddenInVehicle())
            continue;
        const Ogre::Vector3& position = character->getPosition();
        const float radius = character->getRadius();
        if (lengthXZManhattan(position - origin) - radius > length)
            continue;
        // Used as half the box's extent: a radius of 0.5 reaches 1.0 to each side, or 0.75 for a
        // friend when friendly fire is off.
        float width = 2.0f * radius;
        if (!matchSettings.friendly_fire && shooter && shooter->getFactionId() == character->getFactionId())
            width *= FRIENDLY_BOX_FACTOR;
        const Ogre::AxisAlignedBox box(position.x - width, position.y, position.z - width, position.x + width,
                                       position.y + character->getHeight(), position.z + width);
        const std::pair<bool, Ogre::Real> hit = Ogre::Math::intersects(ray, box);
        if (hit.first && hit.second < nearest) {
            nearest = hit.second;
            found = character;
        }
    }
    Character* result = nullptr;
    if (found) {
        int32_t bone = -1;
        float distance = -1.0f;
        // The box only picks the candidate; the skeleton decides. If no bone is met there is no
        // body hit, and the characters behind him are not tried.
        found->raycastSkeleton(ray, bone, distance);
        if (bone >= 0) {
            result = found;
            bodyPart = bone;
            bodyDistance = distance;
        }
    }

    const Ogre::AxisAlignedBox sweep = segmentBox(ray, length);
    for (Character* character : objectRegistry->getCharacters()) {
        if (!character || character->isDead() || (shooter && character->getPerson() == shooter))
            continue;
        if (shooter && !matchSettings.team_kills_as_score && character->getFactionId() == shooter->getFactionId())
            continue;
        Weapon* weapon = character->getCurrentWeapon();
        if (!weapon || !weapon->isInWorld() || !weapon->hasShields())
            continue;
        // Brings the pose up to date first, because the shield's box and transform are read right
        // after.
        character->refreshPose(false);
        const StaticObject* shield = weapon->getShieldObject(0);
        if (!shield || !boxesOverlapXZ(shield->getWorldBox(), sweep))
            continue;
        float t = -1.0f;
        if (!rayHitsOrientedBox(ray, shield->getLocalBox(), shield->getInverseTransform(), t) || !(t >= 0.0f))
            continue;
        // A nearer shield replaces the earlier hit. With a body at 6 and a shield at 4 the shield
        // wins and the body is cleared; a second shield at 5 then loses against 4.
        if (!result || (bodyDistance >= 0.0f && t < bodyDistance) || (shieldDistance >= 0.0f && t < shieldDistance)) {
            result = character;
            shieldIndex = 0;
            shieldDistance = t;
            bodyPart = -1;
            bodyDistance = -1.0f;
        }
    }
    return result;
}

// Transparent objects are returned like solid ones, since sweepBullet decides whether they stop
// the bullet. The distance is -1 when nothing is hit.
StaticObject* Game::raycastStaticObjects(const Ogre::Ray& ray, float length, WorldBlock* block, float& distance) {
    distance = -1.0f;
    if (!block)
        return nullptr;
    blockGrid->getStaticObjectsNearBlock(block, bulletSweepStatics, false, false, true, false);
    const Ogre::AxisAlignedBox sweep = segmentBox(ray, length);
    StaticObject* found = nullptr;
    for (StaticObject* object : bulletSweepStatics) {
        if (!object || !object->isIntact() || !object->collides())
            continue;
        float t = -1.0f;
        bool hit = false;
        if (object->getShapeType() == StaticObject::SHAPE_CYLINDER)
            hit = rayHitsSphereInHeightBand(ray, object->getPosition(), object->getRadius(), object->getHeight(), t);
        else if (object->getShapeType() == StaticObject::SHAPE_BOX && boxesOverlapXZ(object->getWorldBox(), sweep))
            hit = rayHitsOrientedBox(ray, object->getLocalBox(), object->getInverseTransform(), t);
        // The output doubles as the nearest distance so far, so it means nothing until an object
        // has been found.
        if (hit && t >= 0.0f && (!found || t < distance)) {
            found = object;
            distance = t;
        }
    }
    return found;
}
