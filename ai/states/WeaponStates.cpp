/*
 * Chooses and works a soldier's weapons against his present enemy: guns in bursts, melee strikes,
 * grenades, strike calls and rockets. WeaponsRoot takes the enemy through setTarget, passes him to
 * its fighting children, waits out a reaction time and then hands each step to shooting or melee,
 * while grenades are decided on a timer of their own. WeaponsRootAgainstVehicle drives a single
 * rocket child. The fighting children are cycles of timers: zero on entry makes them act in the
 * first step that takes time, and on exit they let go of the trigger and the target.
 */
#include "ai/states/WeaponStates.h"

#include "ai/AiChecks.h"
#include "ai/FighterAi.h"
#include "ai/states/FightingBase.h"
#include "ai/states/WaitingForTime.h"
#include "ai/steering/MoveTarget.h"
#include "config/CharacterAiSpec.h"
#include "core/MathUtil.h"
#include "core/RandomGenerator.h"
#include "core/geometry/Directions.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "factions/TeamInfo.h"
#include "items/ItemSlot.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterControl.h"
#include "soldiers/Person.h"
#include "world/BlockGrid.h"

#include <OgreRay.h>

namespace FighterAiStates {

namespace {

const float SHOOTING_ARRIVAL_DISTANCE = 2.0f;
// Enemies this near the kept one (|dx| + |dz|) share his grenade.
const float GRENADE_GROUP_RANGE = 15.0f;
// From this many enemies on a strike call is tried before a grenade.
const size_t STRIKE_GROUP_SIZE = 4;
// The rocket's line is tested from this height above the feet, and an
// obstacle this near the aim point does not block it.
const float ROCKET_EYE_HEIGHT = 1.6f;
const float ROCKET_BLOCK_MARGIN = 4.0f;
const int32_t SKY_DIVING_FLAG = 0;

// The magazine is empty; a weapon without a magazine (-1) never is.
bool isOutOfRounds(const Weapon* weapon) {
    // No weapon reads as -1 too, so empty hands are not told to reload.
    const int32_t rounds = weapon ? weapon->getMagazineCount() : -1;
    return rounds >= 0 && rounds < 1;
}

bool isBlastWeapon(const Weapon* weapon) {
    return weapon && weapon->getSpec() && weapon->getSpec()->hasBlastResult();
}

// The soldier holds his secondary weapon and it blasts: not for bursts.
bool holdsBlastSecondary(const Character* soldier) {
    const Weapon* inHand = soldier->getCurrentWeapon();
    return inHand && inHand == soldier->getSecondaryWeapon() && isBlastWeapon(inHand);
}

// The aim gets worse by how far the soldier must turn to the target:
// nothing when already aimed, fully when facing away.
void addTurnPenalty(FighterAi* ai, const Character* target) {
    const Character* soldier = ai->getCharacter();
    const Ogre::Vector3 towards = groundPlaneDirection(target->getPosition() - soldier->getPosition());
    const Ogre::Vector3 facing = groundPlaneDirection(soldier->getAimDirection());
    // A target straight ahead gives 1 - 2 * 0.5 = 0, one at a right angle 0.5, one behind 1. Both
    // directions are flattened to the ground, so height plays no part.
    ai->addAccuracyPenalty(1.0f - (towards.dotProduct(facing) + 1.0f) * 0.5f);
}

void releaseFire(FighterAi* ai) {
    // Asks first, so it can be called every step without repeating the release.
    if (ai->getCharacter()->isFirePressed())
        ai->getControl()->fire(false, Ogre::Vector3::ZERO);
}

// A vehicle the soldier is meant to destroy, or one of his side's taken by
// the enemy.
bool isVehicleToAttack(const Vehicle* vehicle, int32_t factionId) {
    const VehicleSpec* spec = vehicle ? vehicle->getSpec() : nullptr;
    return spec && (spec->should_be_destroyed || vehicle->getOwnerId() == factionId);
}

}  // namespace

WeaponsRoot::WeaponsRoot(FighterAi* ai) : AiState<FighterAi>(ai) {
    shooting = createSubState<Shooting>();
    meleeAttacking = createSubState<MeleeAttacking>();
    waiting = createSubState<WaitingForTime>();
}

// Losing the enemy empties target but leaves keptTarget while he lives, so that the stab and
// grenade decisions in update can still use him. An enemy lost and found again counts as changed,
// since target was emptied in between.
void WeaponsRoot::setTarget(Character* soldier) {
    if (soldier) {
        const bool changed = target.get() != soldier;
        shooting->setTarget(soldier);
        meleeAttacking->setTarget(soldier);
        target = handleOf(soldier);
        keptTarget = target;
        // A change during a reaction wait does not start a second one; the wait under way covers
        // the new enemy too.
        if (changed && activeSubState() != waiting)
            newTarget = true;
        return;
    }
    shooting->setTarget(nullptr);
    meleeAttacking->setTarget(nullptr);
    target.release();
    if (!isAlive(keptTarget))
        keptTarget.release();
}

// The enemy may have been set before entry, so one already present gets a reaction time as well. A
// holdTimer below zero means that no grenade is being held.
void WeaponsRoot::onEnter() {
    const CharacterAiSpec& spec = *ai->getAiSpec();
    const Character* kept = isAlive(keptTarget) ? keptTarget.get() : nullptr;
    const Vehicle* vehicle = kept ? kept->getVehicle() : nullptr;
    // A guarded vehicle with a driver is worth a grenade at once.
    const bool urgent = vehicle && vehicle->getSpec() && vehicle->getSpec()->hasDriverSlot &&
                        vehicle->needsProtection();
    // The random start spreads the throws of soldiers who begin to fight together.
    grenadeTimer = urgent ? randomRange(0.0f, 1.0f) : randomRange(0.0f, spec.THROW_GRENADE_TIME_INTERVAL_MAX);
    ai->getControl()->selectPrimaryWeapon(true);
    holdTimer = -1.0f;
    newTarget = target.get() != nullptr;
}

// The order is reaction wait, grenade decision, weapon child, release of a held grenade. The wait
// returns early, so the later parts and their timers stand still while it lasts.
void WeaponsRoot::update(float dt) {
    const CharacterAiSpec& spec = *ai->getAiSpec();
    if (newTarget) {
        newTarget = false;
        if (spec.REACTION_TIME_AFTER_CHOOSING_TARGET > 0.0f) {
            waiting->setDuration(spec.REACTION_TIME_AFTER_CHOOSING_TARGET);
            // A step of zero starts the wait without using up any of it.
            changeSubState(waiting, 0.0f, false);
            return;
        }
    }
    if (activeSubState() == waiting) {
        changeSubState(waiting, dt, false);
        // The wait ends itself; once no child is active, the same step goes on to the weapons.
        if (activeSubState())
            return;
    }
    // The timer is set again only when decideGrenade settles on a throw or a call. A refusal
    // leaves it below zero, and the question is asked again next step.
    if (grenadeTimer < 0.0f)
        decideGrenade();
    else
        grenadeTimer -= dt;

    Character* soldier = ai->getCharacter();
    State* next = shooting;
    // Melee serves both a melee weapon and empty hands. Without a melee weapon, a stab at the kept
    // enemy is tried before the child runs.
    if (soldier->hasMeleeWeaponInHand()) {
        next = meleeAttacking;
    } else {
        if (isAlive(keptTarget))
            ai->stabIfInReach(keptTarget.get());
        if (soldier->hasEmptyHands())
            next = meleeAttacking;
    }
    changeSubState(next, dt, false);

    // A throw is a press followed by a release once the hold time is over; the hold is counted
    // here.
    if (holdTimer > 0.0f) {
        holdTimer -= dt;
        if (holdTimer < 0.0f && soldier->isGrenadePressed())
            ai->getControl()->throwGrenade(false, Ogre::Vector3::ZERO);
    }
}

void WeaponsRoot::onExit() {
    target.release();
    keptTarget.release();
    // A grenade still held is released now, as update no longer runs to do it.
    if (holdTimer > 0.0f) {
        ai->getControl()->throwGrenade(false, Ogre::Vector3::ZERO);
        holdTimer = -1.0f;
    }
    newTarget = false;
}

// Works on the kept enemy, who may be out of sight. In that case only one hidden in a vehicle to
// attack can draw a grenade; the other throws need him to be the current target as well.
void WeaponsRoot::decideGrenade() {
    if (!isAlive(keptTarget))
        return;
    const CharacterAiSpec& spec = *ai->getAiSpec();
    Character* soldier = ai->getCharacter();
    Character* enemy = keptTarget.get();
    const Ogre::Vector3 at = enemy->getPosition();
    // The two ground offsets are added: 9 and 12 give 21, not the straight 15, so the throwing
    // ranges reach less far on a diagonal.
    const float distance = lengthXZManhattan(at - soldier->getPosition());
    const Vehicle* vehicle = enemy->getVehicle();
    const int32_t factionId = soldier->getFactionId();

    // A crew member hidden in a vehicle to destroy: the grenade goes in.
    if (enemy->isHiddenInVehicle() && isVehicleToAttack(vehicle, factionId)) {
        // Only the greatest distance matters here; the lower limit belongs to the throws below.
        if (distance < spec.MAX_DISTANCE_TO_THROW_GRENADE) {
            ai->getControl()->throwGrenade(true, at);
            grenadeTimer = spec.THROW_GRENADE_TIME_INTERVAL_MAX;
        }
        return;
    }
    const bool destroyable = vehicle && vehicle->getSpec() && vehicle->getSpec()->should_be_destroyed;
    const Faction* enemyFaction = enemy->getFaction();
    // He must be on foot or in a vehicle to destroy, belong to an active faction, be strictly
    // between the two throwing distances, and be neither swimming nor flagged.
    if (!(!enemy->isInVehicle() || destroyable) || !enemyFaction || !enemyFaction->isActive() ||
        !(spec.MIN_DISTANCE_TO_THROW_GRENADE < distance && distance < spec.MAX_DISTANCE_TO_THROW_GRENADE) ||
        enemy->isSwimming() || enemy->isStateFlagSet(SKY_DIVING_FLAG))
        return;

    const bool same = target.get() && target.get() == enemy;
    const Weapon* enemyWeapon = enemy->getCurrentWeapon();
    // An enemy whose weapon cannot be fired standing draws a grenade even when he is alone.
    if (same && enemyWeapon && !enemyWeapon->canShootStanding()) {
        throwGrenadeAt(enemy);
        return;
    }
    // The list is reused from call to call, so it is emptied first. Without team info it stays
    // empty and the group test refuses the throw.
    hostiles.clear();
    if (const TeamInfo* team = ai->getTeamInfo())
        team->gatherNearbyCharacters(at, &hostiles, nullptr, GRENADE_GROUP_RANGE);
    if (!same || hostiles.size() <= 1)
        return;
    const Faction* faction = soldier->getFaction();
    if (hostiles.size() >= STRIKE_GROUP_SIZE && faction &&
        faction->getCallIdleTime() > spec.STRIKE_FREQUENCY_TIME) {
        const int32_t call = pickStrikeCall(soldier);
        // A negative pick means there is no call to make, and a grenade is thrown instead.
        if (call >= 0) {
            ai->getControl()->requestCall(true, call, at);
            grenadeTimer = spec.THROW_GRENADE_TIME_INTERVAL_MAX;
            return;
        }
    }
    throwGrenadeAt(enemy);
}

// The timer restarts even when no grenade is left, so that an empty slot does not bring the
// decision back every step.
void WeaponsRoot::throwGrenadeAt(const Character* enemy) {
    const CharacterAiSpec& spec = *ai->getAiSpec();
    const Person* person = ai->getCharacter()->getPerson();
    if (person && person->getGrenadeSlot().amount >= 1) {
        ai->getControl()->throwGrenade(true, enemy->getPosition());
        holdTimer = spec.GRENADE_THROW_HOLD_TIME;
    }
    grenadeTimer = spec.THROW_GRENADE_TIME_INTERVAL_MAX;
}

Shooting::Shooting(FighterAi* ai) : AiState<FighterAi>(ai) {}

void Shooting::setTarget(Character* soldier) { target = handleOf(soldier); }

void Shooting::onEnter() {
    ai->getMoveTarget()->reset();
    ai->getMoveTarget()->setArrivalDistance(SHOOTING_ARRIVAL_DISTANCE);
    burstTimer = 0.0f;
    waitTimer = 0.0f;
}

// The sign of waitTimer tells two phases apart: from zero up he pauses, below zero he fires a
// burst and burstTimer counts. A lost target resets both, so the next one is met without a
// leftover pause.
void Shooting::update(float dt) {
    if (!holds(target)) {
        burstTimer = 0.0f;
        waitTimer = 0.0f;
        releaseFire(ai);
        return;
    }
    Character* enemy = target.get();
    if (!enemy) {
        target.release();
        return;
    }
    const CharacterAiSpec& spec = *ai->getAiSpec();
    Character* soldier = ai->getCharacter();
    CharacterControl* control = ai->getControl();
    const Weapon* inHand = soldier->getCurrentWeapon();
    if (waitTimer >= 0.0f) {
        waitTimer -= dt;
        if (waitTimer >= 0.0f)
            return;
        // One action per pause: let a reload or weapon change finish, put a blasting secondary
        // away, reload, or open fire. The first three start another pause, so no new command
        // reaches a soldier still busy with the last.
        if (soldier->isReloading() || soldier->isChangingWeapon()) {
            waitTimer = spec.WAIT_TIME;
        } else if (holdsBlastSecondary(soldier)) {
            control->selectPrimaryWeapon(true);
            waitTimer = spec.WAIT_TIME;
        } else if (isOutOfRounds(inHand)) {
            control->setReload(true);
            waitTimer = spec.WAIT_TIME;
        } else {
            addTurnPenalty(ai, enemy);
            const Vehicle* vehicle = enemy->getVehicle();
            // Only an enemy in a vehicle is led by its velocity, and only for the opening shot;
            // the aim during the burst passes zero.
            const Ogre::Vector3 velocity = vehicle ? vehicle->getVelocity() : Ogre::Vector3::ZERO;
            control->fire(true, ai->computeAimPoint(enemy->getPosition(), enemy->getCurrentHeight(), velocity));
            // The LONGER pair is for weapons that cannot be fired standing, and stands too when
            // there is no weapon in hand.
            float burst = spec.LONGER_BURST_TIME;
            float variance = spec.LONGER_BURST_TIME_VARIANCE;
            if (inHand && inHand->canShootStanding()) {
                const bool seated = soldier->isInVehicle();
                burst = seated ? spec.IN_VEHICLE_BURST_TIME : spec.BURST_TIME;
                variance = seated ? spec.IN_VEHICLE_BURST_TIME_VARIANCE : spec.BURST_TIME_VARIANCE;
            }
            // A burst of 1.0 with a variance of 0.25 lasts between 0.75 and 1.25. waitTimer is
            // already below zero here, so the next step goes on with the burst.
            burstTimer = randomRange(burst - variance, burst + variance);
        }
        return;
    }
    if (burstTimer < 0.0f)
        return;
    burstTimer -= dt;
    // An empty magazine cuts the burst short, and the reload follows when the pause set here is
    // over. Until then the aim is renewed each step to follow the enemy.
    if (isOutOfRounds(inHand) || burstTimer < 0.0f) {
        control->fire(false, Ogre::Vector3::ZERO);
        waitTimer = randomRange(spec.WAIT_TIME - spec.WAIT_TIME_VARIANCE, spec.WAIT_TIME + spec.WAIT_TIME_VARIANCE);
    } else {
        control->fire(true, ai->computeAimPoint(enemy->getPosition(), enemy->getCurrentHeight(), Ogre::Vector3::ZERO));
    }
}

void Shooting::onExit() {
    ai->getControl()->fire(false, Ogre::Vector3::ZERO);
    ai->getMoveTarget()->reset();
    target.release();
}

MeleeAttacking::MeleeAttacking(FighterAi* ai) : AiState<FighterAi>(ai) {}

void MeleeAttacking::setTarget(Character* soldier) { target = handleOf(soldier); }

void MeleeAttacking::onEnter() {
    ai->getMoveTarget()->reset();
    ai->getMoveTarget()->setArrivalDistance(ai->getAiSpec()->FIGHTING_MELEE_MOVE_RADIUS);
    attackTimer = 0.0f;
}

// One timer paces everything: he acts in the step that takes it below zero, and each outcome sets
// the wait until his next turn.
void MeleeAttacking::update(float dt) {
    if (!holds(target)) {
        attackTimer = 0.0f;
        releaseFire(ai);
        return;
    }
    Character* enemy = target.get();
    if (!enemy) {
        target.release();
        return;
    }
    if (attackTimer < 0.0f)
        return;
    attackTimer -= dt;
    if (attackTimer >= 0.0f)
        return;
    const CharacterAiSpec& spec = *ai->getAiSpec();
    Character* soldier = ai->getCharacter();
    CharacterControl* control = ai->getControl();
    bool jump = false;
    if (soldier->isChangingWeapon()) {
        attackTimer = spec.WAIT_TIME;
    } else if (holdsBlastSecondary(soldier)) {
        control->selectPrimaryWeapon(true);
        attackTimer = spec.WAIT_TIME;
    } else if (isInStabReach(enemy, ai, jump)) {
        // When reach takes a jump, he jumps now and strikes on a later turn if the enemy is still
        // in reach.
        if (jump) {
            control->setJump(true);
            attackTimer = spec.WAIT_TIME;
        } else {
            control->fire(true, enemy->getPosition());
            attackTimer = spec.MELEE_ATTACK_WAIT_TIME;
        }
    } else {
        // A strike leaves the trigger pressed, so it has to be let go once the enemy is out of
        // reach.
        releaseFire(ai);
        attackTimer = spec.WAIT_TIME;
    }
}

void MeleeAttacking::onExit() {
    ai->getControl()->fire(false, Ogre::Vector3::ZERO);
    ai->getMoveTarget()->reset();
    target.release();
}

WeaponsRootAgainstVehicle::WeaponsRootAgainstVehicle(FighterAi* ai) : AiState<FighterAi>(ai) {
    shootingWithRocket = createSubState<ShootingWithRocket>();
}

void WeaponsRootAgainstVehicle::setTarget(Character* soldier) {
    shootingWithRocket->setTarget(soldier);
    target = handleOf(soldier);
}

// Unlike WeaponsRoot, this goes straight to its child, with no reaction wait and no kept enemy.
void WeaponsRootAgainstVehicle::update(float dt) { changeSubState(shootingWithRocket, dt, false); }

void WeaponsRootAgainstVehicle::onExit() { target.release(); }

ShootingWithRocket::ShootingWithRocket(FighterAi* ai) : AiState<FighterAi>(ai) {}

void ShootingWithRocket::setTarget(Character* soldier) { target = handleOf(soldier); }

void ShootingWithRocket::onEnter() {
    holdTimer = 0.0f;
    waitTimer = 0.0f;
}

// From zero up, waitTimer is the pause between tries. Below zero a shot is under way, and
// holdTimer counts how long the trigger stays down before the next pause.
void ShootingWithRocket::update(float dt) {
    if (!holds(target)) {
        holdTimer = 0.0f;
        waitTimer = 0.0f;
        releaseFire(ai);
        return;
    }
    Character* enemy = target.get();
    if (!enemy) {
        target.release();
        return;
    }
    const CharacterAiSpec& spec = *ai->getAiSpec();
    CharacterControl* control = ai->getControl();
    if (waitTimer < 0.0f) {
        if (holdTimer < 0.0f)
            return;
        holdTimer -= dt;
        if (holdTimer < 0.0f) {
            control->fire(false, Ogre::Vector3::ZERO);
            waitTimer = spec.WAIT_TIME;
        }
        return;
    }
    waitTimer -= dt;
    if (waitTimer >= 0.0f)
        return;
    // Set before the checks, so that whichever of them returns early is tried again after
    // WAIT_TIME.
    waitTimer = spec.WAIT_TIME;
    Character* soldier = ai->getCharacter();
    const Weapon* inHand = soldier->getCurrentWeapon();
    const Weapon* secondary = soldier->getSecondaryWeapon();
    const Person* person = soldier->getPerson();
    const int32_t amount = person ? person->getSecondaryWeaponAmount() : 0;
    if (soldier->isReloading() || soldier->isChangingWeapon())
        return;
    // Changes to the secondary only if it blasts and at least one is left; otherwise he goes on
    // with the weapon in hand.
    if (isBlastWeapon(secondary) && amount > 0 && inHand != secondary) {
        control->selectPrimaryWeapon(false);
        return;
    }
    if (isOutOfRounds(inHand)) {
        control->setReload(true);
        return;
    }
    if (!ai->isSteadyForRocket())
        return;
    addTurnPenalty(ai, enemy);
    Ogre::Vector3 point;
    if (const Vehicle* vehicle = enemy->getVehicle()) {
        // Half the top of the collision box: a top at 2.4 gives an aim height of 1.2.
        const float aimHeight = 0.5f * vehicle->getCollisionModelBox().getMaximum().y;
        point = ai->computeAimPoint(vehicle->getPosition(), aimHeight, vehicle->getVelocity());
    } else {
        point = ai->computeAimPoint(enemy->getPosition(), enemy->getCurrentHeight(), Ogre::Vector3::ZERO);
    }
    const Ogre::Vector3 eye = soldier->getPosition() + Ogre::Vector3(0.0f, ROCKET_EYE_HEIGHT, 0.0f);
    const Ogre::Vector3 line = point - eye;
    const float length = line.length();
    float hitDistance = -1.0f;
    const bool hit = soldier->getBlockGrid()->findFirstStaticHitByRay(Ogre::Ray(eye, normalisedIfLong(line)),
                                                                      soldier->getWorldBlock(), nullptr, &hitDistance);
    // With the aim point 30 away, an obstacle at 27 passes, as 27 + 4 > 30, and may be the
    // target's own surroundings. One at 20 gives 24 and blocks the shot, which is tried again
    // after the pause.
    if (hit && !(hitDistance + ROCKET_BLOCK_MARGIN > length))
        return;
    control->fire(true, point);
    holdTimer = spec.SHOOTING_AGAINST_VEHICLE_BURST_TIME;
    // Leaves the pause, so that the next steps count holdTimer instead.
    waitTimer = -1.0f;
}

void ShootingWithRocket::onExit() {
    ai->getControl()->fire(false, Ogre::Vector3::ZERO);
    ai->getMoveTarget()->reset();
    target.release();
}

}  // namespace FighterAiStates
