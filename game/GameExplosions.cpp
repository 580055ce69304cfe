/*
 * Turns an explosion into effects on vehicles, soldiers and static objects, and resolves melee
 * stabs with some of the same helpers. An explosion finds its projectile spec, then handles
 * vehicles, soldiers and objects in that order. The static objects gathered for it serve first as
 * cover for the soldiers and then as targets, so cover is judged before this blast breaks it. Hits
 * are handed to the registry's interaction object, while the impact and destruction handlers act
 * directly on the vehicle or object they are given.
 */
#include "game/Game.h"

#include "app/headless/AuralManagerInterface.h"
#include "app/headless/VisualEffectSystemInterface.h"
#include "app/headless/VisualManagerInterface.h"
#include "config/CharacterSpec.h"
#include "config/StaticObjectSpec.h"
#include "core/Log.h"
#include "core/geometry/Intersections.h"
#include "definitions/BulletSpec.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/Modifiers.h"
#include "definitions/ProjectileSpec.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "items/Grenade.h"
#include "items/Item.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "network/Interaction.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <OgreRay.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

// Blasts of projectiles, the cover they respect, the vehicles they push and
// the static objects they break; and the melee stab.

namespace {

// An explosion this close above the ground is set just on it.
const float EXPLOSION_GROUND_MARGIN = 0.5f;
const float EXPLOSION_GROUND_LIFT = 0.05f;
// Walls that let more than this through give no cover.
const float BLAST_COVER_TRANSPARENCY = 0.5f;
// A soldier is never nearer to a blast than this.
const float BLAST_MIN_DISTANCE = 0.3f;
// A huge damage from content must not loop for ever.
const int32_t MAX_BLAST_APPLICATIONS = 100;
// The local player's view shakes within this distance.
const float SHAKE_RANGE = 150.0f;
// Vehicle impact: mass above this damps the push; pushes are capped.
const float IMPACT_FREE_MASS = 2.0f;
const float IMPACT_MASS_DAMPING = 0.3f;
// Pushes reach 0 at this distance from the blast, even when the blast radius is larger.
const float IMPACT_FALLOFF = 6.0f;
const float IMPACT_MAX_FORCE = 2.5f;
const float IMPACT_DAMAGE_DISTANCE = 3.5f;
const float IMPACT_DAMAGE_NEAREST = 2.5f;
const float DESTRUCTION_STRENGTH = 0.15f;
// A stab without a weapon reaches this far; objects are broken a little
// nearer, around a point lower down.
const float DEFAULT_STAB_REACH = 1.8f;
const float STAB_OBJECT_MARGIN = 0.3f;
const float STAB_OBJECT_DROP = 0.5f;

// These numbers are compared directly with the characterState of projectile specs and with what
// state modifiers write, so they must agree with the content.
enum BlastHitState : int32_t {
    BLAST_STATE_NONE = 0,
    BLAST_STATE_DEATH = 1,
    BLAST_STATE_STUN = 2,
    BLAST_STATE_WOUND = 3,
    BLAST_STATE_UNWOUND = 4
};

// A vector of almost no length comes back as it is, so callers cannot count on a unit vector when
// the blast sits right on its target.
Ogre::Vector3 explosionDirection(const Ogre::Vector3& v) {
    Ogre::Vector3 out = v;
    if (out.length() > 1e-8f)
        out.normalise();
    return out;
}

// One soldier reached by a blast.
struct BlastVictim {
    Character* character;
    // The measured distance; the minimum is applied only when the hit is dealt.
    float distance;
    Ogre::Vector3 direction;
    // Index of the victim's own shield that the blast ray struck, or -1. It decides later whether
    // his weapon's modifiers count.
    int32_t shieldIndex;
};

}  // namespace

void Game::createExplosion(int32_t projectileKind, int32_t projectileIndex, const Ogre::Vector3& position,
                           Person* person) {
    // A position without a block ends the explosion before anything is touched.
    WorldBlock* block = blockGrid->getBlockAt(position);
    if (!block)
        return;
    const ProjectileSpec* spec = nullptr;
    // Kind 0 is a bullet and kind 1 a grenade; both embed the same projectile part, so the rest of
    // the method needs no distinction.
    if (projectileKind == 0) {
        if (const BulletSpec* bullet = contentTables->getBulletSpec(projectileIndex))
            spec = &bullet->projectile;
    } else if (projectileKind == 1) {
        if (const GrenadeSpec* grenade = contentTables->getProjectileSpec(projectileIndex))
            spec = &grenade->projectile;
    }
    if (!spec) {
        log("create explosion, no specification found for " + std::to_string(projectileKind) + " and " +
            std::to_string(projectileIndex) + ", cancelling");
        return;
    }
    Ogre::Vector3 p = position;
    // Over ground at 10, a point at 10.3 moves to 10.35 and one at 9 moves to 10.05, while one at
    // 10.5 or higher stays where it is.
    const float ground = blockGrid->getGroundHeight(p);
    if (ground + EXPLOSION_GROUND_MARGIN > p.y)
        p.y = std::max(p.y, ground) + EXPLOSION_GROUND_LIFT;

    // Vehicles go first, so the broken state that decides on cover for their crews is read after
    // the impact has been handed on.
    blastVehicles(p, objectRegistry->getVehicles(), spec->blastRadius, spec->blastDamage, spec->blastPush, person,
                  spec->make_vehicle_hit_sound);
    std::vector<StaticObject*> statics;
    blockGrid->getStaticObjectsNearBlock(block, statics, true, false, true, false);
    std::vector<Character*> near;
    blockGrid->getCharactersNearBlock(block, near, false);
    blastCharacters(p, near, spec->blastRadius, statics, *spec, projectileKind, projectileIndex, person);
    // Only blasts that kill, stun or wound break objects; one that heals wounds or has no effect
    // on soldiers leaves them standing.
    if (spec->characterState == BLAST_STATE_DEATH || spec->characterState == BLAST_STATE_STUN ||
        spec->characterState == BLAST_STATE_WOUND)
        destroyStaticObjectsInRange(p, statics, spec->blastRadius, spec->blastDamage, true, true, false);

    const Character* player = getPlayerCharacter();
    if (player && visualManager) {
        // The shake fades linearly with distance, and a radius of 6 or more gives its full size.
        // At distance 75 with radius 3 and push 2 it is 0.5 * 0.5 * 2 = 0.5.
        const float distance = player->getPosition().distance(p);
        if (distance < SHAKE_RANGE)
            visualManager->requestVisualCue(explosionDirection(player->getPosition() - p),
                                            (SHAKE_RANGE - distance) / SHAKE_RANGE *
                                                std::min(spec->blastRadius / 6.0f, 1.0f) * spec->blastPush);
    }
    blockGrid->addCombatEvent(p, block, person ? person->getFactionId() : 0, -1);
}

void Game::blastVehicles(const Ogre::Vector3& position, const std::vector<Vehicle*>& list, float radius,
                         float damage, float push, Person* cause, bool makeHitSound) {
    // Indexing and reading the size anew keep the loop valid should an impact lengthen or shorten
    // the list.
    for (size_t i = 0; i < list.size(); ++i) {
        Vehicle* vehicle = list[i];
        if (!vehicle || !vehicle->isActive())
            continue;
        const VehicleSpec* spec = vehicle->getSpec();
        float range = radius;
        if (spec)
            spec->applyModifier(VehicleModifiers::BLAST_RANGE, range);
        // A modifier may bring the range below 0; unclamped, its square in the test below would
        // count as reach again.
        range = std::max(range, 0.0f);
        const Ogre::AxisAlignedBox& box = vehicle->getBoundingBox();
        // A null box leaves the size at 0, so the vehicle counts as a point, while an infinite box
        // puts it in range at any finite distance.
        float size = 0.0f;
        if (box.isInfinite())
            size = std::numeric_limits<float>::infinity();
        else if (box.isFinite())
            size = box.getSize().z;
        const float distance = position.distance(vehicle->getPosition());
        const float threshold = spec ? spec->blast_damage_threshold : 0.0f;
        // The squares are added, not the lengths: range 3 and size 4 reach to just under distance
        // 5, not 7. The threshold is held against the damage before the vehicle's modifier changes
        // it.
        if (!(range * range + size * size > distance * distance) || !(damage >= threshold))
            continue;
        float dealt = damage;
        if (spec)
            spec->applyModifier(VehicleModifiers::BLAST_DAMAGE, dealt);
        if (objectRegistry->getInteraction())
            objectRegistry->getInteraction()->vehicleImpact(vehicle, position, range, distance, dealt, push, cause,
                                                            makeHitSound, false);
    }
}

void Game::handleVehicleImpact(Vehicle* vehicle, const Ogre::Vector3& position, float radius, float distance,
                               float damage, float push, Person* cause, bool makeHitSound) {
    if (!vehicle) {
        log("WARNING, handling vehicle impact, invalid vehicle");
        return;
    }
    const float half = radius * 0.5f;
    // Up to mass 2 the push is undamped. Mass 12 gives 1 + 0.3 * 10 = 4, so a push of 8 is left
    // with a strength of 2.
    const float mass = 1.0f + IMPACT_MASS_DAMPING * std::max(0.0f, vehicle->getMass() - IMPACT_FREE_MASS);
    const float strength = push / mass;
    const float threshold = vehicle->getSpec() ? vehicle->getSpec()->blast_push_threshold : 0.0f;
    // The start value stands for no support point in reach; then only the distance passed in can
    // lead to damage.
    float nearest = 1000.0f;
    for (int32_t i = 0; i < vehicle->getSupportPointCount(); ++i) {
        const Ogre::Vector3 v = vehicle->getSupportPoint(i) - position;
        const float length = v.length();
        if (!(length < radius))
            continue;
        const Ogre::Vector3 direction = explosionDirection(v);
        // At length 3 with strength 4 the force is (1 - 0.5) * 4 = 2. Beyond length 6 the factor
        // turns negative, and the clamp keeps the push from becoming a pull.
        const float force = Ogre::Math::Clamp((1.0f - length / IMPACT_FALLOFF) * strength, 0.0f, IMPACT_MAX_FORCE);
        // Half the radius is taken off, so larger blasts do damage from further away: with radius
        // 6 a point at length 5 counts as 2, which is below the limit of 2.5.
        nearest = std::min(nearest, std::max(0.0f, length - half));
        if (force > threshold)
            vehicle->pushSupportPoint(i, direction * force);
    }
    // Either measure is enough, and the damage is passed on in full, without falling off with
    // distance.
    if (distance < IMPACT_DAMAGE_DISTANCE || nearest < IMPACT_DAMAGE_NEAREST)
        vehicle->receiveDamage(damage, cause, makeHitSound);
}

void Game::blastCharacters(const Ogre::Vector3& position, const std::vector<Character*>& list, float radius,
                           const std::vector<StaticObject*>& statics, const ProjectileSpec& blast, int32_t kind,
                           int32_t index, Person* cause) {
    // Victims are collected first and hit afterwards, so a soldier who falls or loses his shield
    // in this blast does not expose those he was covering from it.
    std::vector<BlastVictim> reached;
    for (Character* character : list) {
        if (!character)
            continue;
        // The ray aims near the top of the body, so cover that hides only the legs does not
        // protect.
        const Ogre::Vector3 target =
            character->getPosition() + Ogre::Vector3(0.0f, character->getCurrentHeight() * 0.9f, 0.0f);
        const Ogre::Vector3 v = target - position;
        const float distance = v.length();
        if (!(distance < radius))
            continue;
        const Ogre::Vector3 direction = explosionDirection(v);
        // A character listed twice would otherwise take the blast twice.
        if (std::any_of(reached.begin(), reached.end(),
                        [character](const BlastVictim& victim) { return victim.character == character; }))
            continue;
        int32_t seat = -1;
        Vehicle* vehicle = character->getVehicle(&seat);
        int32_t ownShield = -1;
        // Crew of a wreck behind cover are still reached, and they skip the shield tests below, so
        // their shield index stays -1.
        if (blastBlockedByStaticObjects(statics, position, direction, distance, nullptr)) {
            // A wreck gives its crew no cover.
            if (!vehicle || !vehicle->isBroken())
                continue;
        } else {
            // In an intact vehicle a hidden occupant is spared outright, while a visible one is
            // spared only if a shield of a turret belonging to his seat stops the blast.
            if (vehicle && !vehicle->isBroken() && seat >= 0) {
                if (character->isHiddenInVehicle())
                    continue;
                bool shielded = false;
                if (size_t(seat) < vehicle->getSlots().size()) {
                    // A seat names its turrets by index into the vehicle's turret list; indices
                    // outside that list are passed over.
                    for (int32_t turret : vehicle->getSlots()[size_t(seat)].turrets) {
                        if (turret < 0 || size_t(turret) >= vehicle->getTurrets().size())
                            continue;
                        if (blastBlockedByTurretShield(vehicle->getTurrets()[size_t(turret)].weapon, position,
                                                       direction, distance, blast.characterState)) {
                            shielded = true;
                            break;
                        }
                    }
                }
                if (shielded)
                    continue;
            }
            int32_t shield = -1;
            // The search covers the whole list, the target included. Another soldier's shield
            // spares the target completely, whereas his own only makes his weapon's modifiers
            // apply when the hit is dealt.
            const Character* owner = blastBlockedByShield(list, position, direction, distance, shield);
            if (owner && owner != character)
                continue;
            if (owner == character)
                ownShield = shield;
        }
        reached.push_back({character, distance, direction, ownShield});
    }

    for (const BlastVictim& victim : reached) {
        Character* character = victim.character;
        const float distance = std::max(victim.distance, BLAST_MIN_DISTANCE);
        // The faction rule needs a causer; without one the blast hits soldiers of every faction.
        if (cause && !matchesFactionRelation(blast.blastFactionCompare, cause->getFactionId(),
                                             character->getFactionId()))
            continue;
        const CharacterSpec* characterSpec = character->getCharacterSpec();
        float count = blast.blastDamage;
        // Where the character spec multiplies blasts, the damage is the number of hits, rounded
        // up: 2.5 runs with 2.5, 1.5 and 0.5 and so hits three times, while 2 hits twice. Without
        // that setting there is one hit. A damage of 0 still hits once and a negative one not at
        // all.
        for (int32_t applied = 0; count >= 0.0f && applied < MAX_BLAST_APPLICATIONS; ++applied) {
            // Each hit starts again from the blast's own state, so a protective item that is used
            // up has to be paid for anew each time.
            int32_t state = blast.characterState;
            consumeModifierItems(character, victim.shieldIndex, &ItemModifiers::projectile_blast_result, state);
            switch (state) {
            case BLAST_STATE_DEATH:
                if (objectRegistry->getInteraction())
                    objectRegistry->getInteraction()->blastCharacter(character, victim.direction, distance, radius,
                                                                     cause, kind, index, false);
                if (character->isVisible() && effectSystem)
                    effectSystem->playCharacterHit(
                        character->getPosition() + Ogre::Vector3(0.0f, character->getCurrentHeight() * 0.5f, 0.0f),
                        victim.direction);
                break;
            case BLAST_STATE_STUN:
                if (objectRegistry->getInteraction())
                    objectRegistry->getInteraction()->stunCharacter(character, victim.direction, cause, false);
                break;
            case BLAST_STATE_WOUND:
                if (objectRegistry->getInteraction())
                    objectRegistry->getInteraction()->woundCharacter(character, victim.direction, cause, false);
                break;
            case BLAST_STATE_UNWOUND:
                if (character->isWounded() && objectRegistry->getInteraction())
                    objectRegistry->getInteraction()->unwoundCharacter(character, cause, false);
                break;
            default:
                break;
            }
            // Death ends the series early, so no further items are consumed for a dead soldier.
            if (character->isDead() || !characterSpec || !characterSpec->EXPERIENCE_BLASTS_MULTIPLIED ||
                count - 1.0f <= 0.0f)
                break;
            count -= 1.0f;
        }
    }
}

bool Game::blastBlockedByStaticObjects(const std::vector<StaticObject*>& list, const Ogre::Vector3& origin,
                                       const Ogre::Vector3& direction, float distance,
                                       const StaticObject* excluded) const {
    // The hit parameter is compared with a distance, so the direction has to be of unit length.
    const Ogre::Ray ray(origin, direction);
    for (const StaticObject* object : list) {
        // The excluded object lets a target be tested without being its own cover. Objects that
        // are broken, do not collide or are too transparent never block.
        if (!object || object == excluded || !object->isIntact() || !object->collides() ||
            object->getTransparency() > BLAST_COVER_TRANSPARENCY)
            continue;
        float t = -1.0f;
        bool hit = false;
        if (object->getShapeType() == StaticObject::SHAPE_CYLINDER)
            hit = rayHitsSphereInHeightBand(ray, object->getPosition(), object->getRadius(), object->getHeight(), t);
        else if (object->getShapeType() == StaticObject::SHAPE_BOX)
            hit = rayHitsOrientedBox(ray, object->getLocalBox(), object->getInverseTransform(), t);
        if (hit && t >= 0.0f && t < distance)
            return true;
    }
    return false;
}

// Returns the first bearer in list order whose shield lies before the target, not the nearest one.
// The shield index is written only on success, so the caller must set it beforehand.
Character* Game::blastBlockedByShield(const std::vector<Character*>& list, const Ogre::Vector3& origin,
                                      const Ogre::Vector3& direction, float distance, int32_t& shieldIndex) const {
    const Ogre::Ray ray(origin, direction);
    for (Character* character : list) {
        const Weapon* weapon = character ? character->getCurrentWeapon() : nullptr;
        if (!weapon || !weapon->hasShields())
            continue;
        int32_t shield = -1;
        float t = -1.0f;
        character->raycastWeaponShields(ray, shield, t);
        if (shield >= 0 && t >= 0.0f && t < distance) {
            shieldIndex = shield;
            return character;
        }
    }
    return nullptr;
}

bool Game::blastBlockedByTurretShield(const Weapon* weapon, const Ogre::Vector3& origin,
                                      const Ogre::Vector3& direction, float distance, int32_t characterState) const {
    if (!weapon || !weapon->hasShields() || !weapon->getSpec())
        return false;
    bool applies = false;
    int32_t state = characterState;
    // Follows the same order as a real hit, but on a copy of the state and without consuming
    // anything, because this only asks what the shield would do.
    for (const CharacterStateModifier& modifier : weapon->getSpec()->modifiers.projectile_blast_result) {
        if (!modifier.isEnabled())
            continue;
        int32_t copy = characterState;
        if (modifier.apply(copy)) {
            applies = true;
            state = copy;
            break;
        }
    }
    // The shield covers only if its modifier cancels the hit completely; one that turns death into
    // a stun gives no cover here.
    if (!applies || state != BLAST_STATE_NONE)
        return false;
    int32_t shield = -1;
    float t = -1.0f;
    return weapon->intersectShields(Ogre::Ray(origin, direction), shield, t) && t >= 0.0f && t < distance;
}

void Game::destroyStaticObjectsInRange(const Ogre::Vector3& origin, const std::vector<StaticObject*>& list,
                                       float radius, float damage, bool lineOfSight, bool needsBlast,
                                       bool needsStab) {
    for (size_t i = 0; i < list.size(); ++i) {
        StaticObject* object = list[i];
        if (!object || !object->isDestructible() || !object->isIntact())
            continue;
        const StaticObjectSpec* spec = object->getSpecification();
        // An object without a spec cannot be broken by a blast, nor by a stab in the test below.
        if (needsBlast && (!spec || !spec->destroy_on_blast || !(damage >= spec->blast_damage_threshold)))
            continue;
        if (needsStab && (!spec || !spec->destroy_on_stab))
            continue;
        const Ogre::Vector3& position = object->getPosition();
        // Aims halfway between the object's position and its top: position height 2 and top 6 give
        // a target height of 4.
        const Ogre::Vector3 target =
            position + Ogre::Vector3(0.0f, (object->getTopHeight() - position.y) * 0.5f, 0.0f);
        const float distance = target.distance(origin);
        if (!(distance < radius))
            continue;
        const Ogre::Vector3 direction = explosionDirection(target - origin);
        // Only intact objects block, so one already broken in this loop no longer covers those
        // behind it.
        if (lineOfSight && blastBlockedByStaticObjects(list, origin, direction, distance, object))
            continue;
        if (objectRegistry->getInteraction())
            objectRegistry->getInteraction()->destroyStaticObject(object, distance, radius, direction, false);
    }
}

void Game::destroyStaticObject(StaticObject* object, float distance, float radius, const Ogre::Vector3& direction) {
    if (!object)
        return;
    // A radius of 0 gives no strength instead of a division by zero. Distance 2 in radius 8 gives
    // 0.75 * 0.15 = 0.1125.
    const float strength = radius > 0.0f ? std::max(0.0f, (1.0f - distance / radius) * DESTRUCTION_STRENGTH) : 0.0f;
    object->setDestroyed(true, strength, direction, true);
}

// Strikes every eligible character within reach, not just the nearest, then breaks objects and
// defuses grenades. The result is the number of free items gathered nearby, whatever happened to
// them, or 0 without an attacker.
int32_t Game::stab(Character* attacker, const Ogre::Vector3& point, int32_t weaponIndex) {
    if (!attacker)
        return 0;
    // A negative index means a stab without a weapon; an index with no spec falls back to the same
    // default reach.
    const WeaponSpec* weaponSpec = weaponIndex >= 0 ? contentTables->getWeaponSpec(weaponIndex) : nullptr;
    const float reach = weaponSpec ? weaponSpec->stab_range : DEFAULT_STAB_REACH;
    for (size_t i = 0; i < objectRegistry->getCharacters().size(); ++i) {
        Character* character = objectRegistry->getCharacters()[i];
        if (!character || character == attacker || character->isDead() || character->isHiddenInVehicle())
            continue;
        if (!matchSettings.friendly_fire && character->getFactionId() == attacker->getFactionId())
            continue;
        const Ogre::Vector3 v = character->getPosition() - point;
        const float distance = v.length();
        if (!(distance < reach))
            continue;
        const Ogre::Vector3 direction = explosionDirection(v);
        const CharacterSpec* spec = character->getCharacterSpec();
        // The sound comes before the line test, so a stab stopped by an obstacle is still heard.
        if (spec && auralManager) {
            const SoundEntry& entry = spec->sounds.pick(CHARACTER_SOUND_STAB_RECEIVE);
            if (entry.key != -1)
                auralManager->playSoundRecordAt(entry, point, 1.0f);
        }
        if (!attacker->hasClearLineTo(character->getPosition()))
            continue;
        // A stab kills unless a modifier turns it into something milder. The -1 leaves the
        // victim's weapon out, so only his carried item can change the result.
        int32_t state = BLAST_STATE_DEATH;
        consumeModifierItems(character, -1, &ItemModifiers::melee_hit_result, state);
        if (!objectRegistry->getInteraction())
            continue;
        switch (state) {
        case BLAST_STATE_DEATH:
            objectRegistry->getInteraction()->stabCharacter(
                character, point, direction, attacker, weaponIndex,
                blockGrid->findCombatEventNear(attacker->getPosition()), false);
            break;
        case BLAST_STATE_STUN:
            objectRegistry->getInteraction()->stunCharacter(character, direction, attacker->getPerson(), false);
            break;
        case BLAST_STATE_WOUND:
            objectRegistry->getInteraction()->woundCharacter(character, direction, attacker->getPerson(), false);
            break;
        case BLAST_STATE_UNWOUND:
            if (character->isWounded())
                objectRegistry->getInteraction()->unwoundCharacter(character, attacker->getPerson(), false);
            break;
        default:
            break;
        }
    }

    WorldBlock* block = attacker->getWorldBlock();
    std::vector<StaticObject*> statics;
    blockGrid->getStaticObjectsNearBlock(block, statics, false, false, true, false);
    // The default reach of 1.8 becomes 1.5 here, and the clamp keeps a very short weapon from
    // giving a negative radius. No line of sight is asked for, and the damage value is not looked
    // at because only the stab condition is set.
    destroyStaticObjectsInRange(Ogre::Vector3(point.x, point.y - STAB_OBJECT_DROP, point.z), statics,
                                std::max(reach - STAB_OBJECT_MARGIN, 0.0f), 1.0f, false, false, true);

    std::vector<Grenade*> near;
    blockGrid->gatherFreeItemsNearBlock(block, near);
    for (Grenade* grenade : near) {
        const GrenadeSpec* spec = grenade->getSpec();
        // Grenades are measured from the stab point itself with the full reach, without the drop
        // and margin used for objects.
        if (grenade->isArmed() && spec && spec->can_be_disarmed && grenade->getPosition().distance(point) < reach &&
            objectRegistry->getInteraction())
            objectRegistry->getInteraction()->defuseGrenade(grenade, attacker, false);
    }
    return int32_t(near.size());
}
