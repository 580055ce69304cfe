/*
 * Moves fighters into, within and out of cover by steering through the move target, separation and
 * posture requests of their FighterAi. TakingCover picks a squad slot on a timer, passes its
 * points to the UsingCover sub-state, and runs a fallback state when it has no slot. The other
 * states stand alone: one steps forward for a random time, one seeks cover from a blast or flees
 * it, and one keeps close to the leader. Entry sets the distances that the later updates steer by,
 * and the exit methods withdraw requests so that the next state does not inherit them.
 */
#include "ai/states/CoverStates.h"

#include "ai/FighterAi.h"
#include "ai/states/MovingStates.h"
#include "ai/steering/MoveTarget.h"
#include "ai/steering/Separation.h"
#include "config/CharacterAiSpec.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/RandomGenerator.h"
#include "core/geometry/Directions.h"
#include "factions/CoverSpot.h"
#include "factions/TeamInfo.h"
#include "game/facets/GameServices.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterControl.h"
#include "world/StaticObject.h"
#include "world/BlockGrid.h"

namespace FighterAiStates {

namespace {

// Slots start from this distance: farther ones are never taken.
const float NO_COVER_DISTANCE = 1000.0f;
// A preferred slot counts this share of its distance.
const float PREFERRED_SLOT_FACTOR = 0.25f;
const float STILL_SPEED = 0.1f;
const float COVER_ARRIVAL_DISTANCE = 1.5f;
const float COVER_SLOWING_DISTANCE = 3.0f;
const float COVER_SEPARATION_RADIUS = 5.0f;
// A soldier pushed farther than this from his cover point walks back.
const float COVER_DRIFT_DISTANCE = 5.0f;
const float LEAVING_ARRIVAL_DISTANCE = 2.0f;
const float LEAVING_MIN_DISTANCE = 3.0f;
const float LEAVING_MAX_DISTANCE = 10.0f;
const float LEAVING_MIN_TIME = 1.5f;
const float LEAVING_MAX_TIME = 4.0f;
const float EXPLOSION_ARRIVAL_DISTANCE = 2.0f;
// The dive comes when the countdown falls below this.
const float DIVE_TIME = 1.0f;
// Only a soldier moving faster than this dives.
const float DIVE_SPEED = 0.05f;
// Witnesses farther than this (|dx| + |dz|) do not matter.
const float WITNESS_RANGE = 20.0f;
// A stand point this near (|dx| + |dz|) to another soldier is taken.
const float STAND_POINT_TAKEN_DISTANCE = 1.0f;
const float NEAR_LEADER_ARRIVAL_DISTANCE = 9.0f;
const float NEAR_LEADER_SLOWING_DISTANCE = 3.0f;
const float NEAR_LEADER_SEPARATION_RADIUS = 7.0f;

// The radius is scaled by the character's spec: with a factor of 0.5, a radius of 5 becomes 2.5.
void activateSeparation(FighterAi* ai, float radius) {
    SteeringBehaviours::Separation* separation = ai->getSeparation();
    separation->setRadius(radius * ai->getAiSpec()->GLOBAL_SEPARATION_RADIUS_FACTOR);
    separation->setWeight(1.0f);
    separation->activate();
}

// The squad's own state is broken when a state that needs it runs without.
const TeamInfo& requireSquad(const FighterAi* ai, const char* checkLine) {
    const TeamInfo* team = ai->getTeamInfo();
    // A team without a leader fails as well, because CrouchingNearLeader::onEnter reads the
    // leader's position straight from the returned team.
    if (!team || !team->getLeader()) {
        log(checkLine);
        fatalError();
    }
    return *team;
}

// Decides whether a stand point beside another soldier stays open in chooseWay. A dead bearer does
// not count, so the point next to him is still taken.
bool holdsShield(const Character* soldier) {
    const Weapon* weapon = soldier->getCurrentWeapon();
    return !soldier->isDead() && weapon && weapon->hasShields();
}

}  // namespace

TakingCover::TakingCover(FighterAi* ai) : AiState<FighterAi>(ai) {
    usingCover = createSubState<UsingCover>();
}

// Until this is called extra is null, and chooseCover has no fallback to return.
void TakingCover::setExtraSubState(std::unique_ptr<State> state) { extra = addSubState(std::move(state)); }

void TakingCover::onEnter() {
    // Negative, so the first update goes straight to chooseCover instead of waiting out an
    // interval.
    recheckTimer = -1.0f;
    coverCountdown = coverTimeLimit;
}

void TakingCover::update(float dt) {
    recheckTimer -= dt;
    if (recheckTimer < 0.0f) {
        changeSubState(chooseCover(), dt, false);
        recheckTimer = ai->getAiSpec()->COVER_STATUS_RECHECK_TIME;
    } else if (activeSubState()) {
        runActive(dt);
        // Only time spent still in the slot counts, not the walk there.
        if (activeSubState() == usingCover && coverTimeLimit >= 0.0f && UsingCover::isStill(ai->getCharacter())) {
            coverCountdown -= dt;
            if (coverCountdown < 0.0f)
                end();
        }
    } else {
        // Nothing is active and the recheck is not yet due, so the fallback fills the gap.
        changeSubState(extra, dt, false);
    }
}

State* TakingCover::chooseCover() {
    const TeamInfo* team = ai->getTeamInfo();
    if (!team)
        return extra;
    const Character* soldier = ai->getCharacter();
    const Ogre::Vector3 position = soldier->getPosition();
    const PositionSlot* chosen = nullptr;
    float best = NO_COVER_DISTANCE;
    for (const PositionSlot& slot : team->getPositionSlots()) {
        // His own slot wins at once, even over a nearer free one, so rechecks do not shuffle him
        // from slot to slot.
        if (slot.occupant == soldier) {
            chosen = &slot;
            break;
        }
        if (slot.occupant)
            continue;
        float distance = distanceXZ(slot.position, position);
        // A shield slot 20 away counts as 5 and so beats a plain one at 6.
        if (slot.shieldCover)
            distance *= PREFERRED_SLOT_FACTOR;
        if (distance < best) {
            best = distance;
            chosen = &slot;
        }
    }
    if (!chosen)
        return extra;
    // The points must be in place before the caller switches to the sub-state, because
    // UsingCover::onEnter already walks to coverPoint.
    usingCover->setCoverPoint(chosen->position);
    usingCover->setAimPoint(chosen->reference);
    return usingCover;
}

UsingCover::UsingCover(FighterAi* ai) : AiState<FighterAi>(ai) {}

bool UsingCover::isStill(const Character* soldier) {
    const Ogre::Vector3 velocity = soldier->getVelocity();
    return Ogre::Vector2(velocity.x, velocity.z).length() < STILL_SPEED;
}

void UsingCover::onEnter() {
    // Entry insists on a team with a leader, while update simply returns if the team has gone
    // since.
    requireSquad(ai, "CHECK: AI using cover, bad teaminfo");
    ai->setRun(false);
    SteeringBehaviours::MoveTarget* moveTarget = ai->getMoveTarget();
    moveTarget->setArrivalDistance(COVER_ARRIVAL_DISTANCE);
    moveTarget->setSlowingDistance(COVER_SLOWING_DISTANCE);
    activateSeparation(ai, COVER_SEPARATION_RADIUS);
    moveTarget->arriveAt(coverPoint);
    // Zero makes the first update in which he stands still probe for an obstacle, without waiting
    // for the interval.
    coverObjectRecheckTimer = 0.0f;
}

void UsingCover::update(float dt) {
    const TeamInfo* team = ai->getTeamInfo();
    if (!team)
        return;
    const bool leaderLow = team->hasLeaderStayedLow();
    SteeringBehaviours::MoveTarget* moveTarget = ai->getMoveTarget();
    // An active move target means he is still on his way; aiming and probing wait until it has
    // switched off.
    if (moveTarget->isActive()) {
        // Behind a low leader he creeps on toward the target already set. Only the upright branch
        // below passes coverPoint on again, which is how a slot changed by a recheck reaches the
        // steering during the walk.
        if (leaderLow) {
            ai->setWantsCrouch(true);
            ai->setRun(false);
            return;
        }
        ai->setWantsCrouch(false);
        ai->setRun(true);
        moveTarget->arriveAt(coverPoint);
        return;
    }
    ai->setRun(false);
    Character* soldier = ai->getCharacter();
    if (isStill(soldier)) {
        // A known alarm position takes precedence over the reference point of the slot.
        ai->getControl()->aim(true, ai->hasAlarmPosition() ? ai->getAlarmPosition() : aimPoint);
        ai->setWantsCrouch(true);
        coverObjectRecheckTimer -= dt;
        if (coverObjectRecheckTimer < 0.0f) {
            float height = 0.0f;
            Ogre::Vector3 normal = Ogre::Vector3::ZERO;
            bool hit = false;
            StaticObject* object = nullptr;
            soldier->findClimbableObstacle(height, normal, hit, &object);
            // A probe that finds nothing keeps the object found earlier; onExit is what clears it.
            if (object)
                ai->setCoverObject(object);
            coverObjectRecheckTimer = ai->getAiSpec()->RECHECK_COVER_OVER_SHOOTABILITY_TIME;
        }
    } else {
        ai->setWantsCrouch(leaderLow);
    }
    // Arrival is set at 1.5 but he is sent back only beyond 5. A push of 3 therefore leaves him
    // where he is, and he does not keep starting and stopping at the edge of the slot.
    if (distanceXZ(coverPoint, soldier->getPosition()) > COVER_DRIFT_DISTANCE)
        moveTarget->arriveAt(coverPoint);
}

void UsingCover::onExit() {
    ai->setWantsCrouch(false);
    ai->setRun(false);
    ai->getControl()->aim(false, Ogre::Vector3::ZERO);
    ai->getSeparation()->reset();
    ai->getMoveTarget()->reset();
    ai->setCoverObject(nullptr);
}

LeavingCover::LeavingCover(FighterAi* ai) : AiState<FighterAi>(ai) {}

void LeavingCover::onEnter() {
    activateSeparation(ai, ai->getAiSpec()->LEAVING_COVER_SEPARATION);
    ai->getMoveTarget()->setArrivalDistance(LEAVING_ARRIVAL_DISTANCE);
    const Character* soldier = ai->getCharacter();
    const float distance = randomRange(LEAVING_MIN_DISTANCE, LEAVING_MAX_DISTANCE);
    const Ogre::Vector3 position = soldier->getPosition();
    const Ogre::Vector3& forward = soldier->getForward();
    // From x 100, facing straight along positive x, a distance of 6 puts the target at x 106. The
    // height is set to 0 rather than taken from the soldier.
    ai->getMoveTarget()->seekTo(
        Ogre::Vector3(position.x + distance * forward.x, 0.0f, position.z + distance * forward.z));
    duration = randomRange(LEAVING_MIN_TIME, LEAVING_MAX_TIME);
    timer = duration;
}

// The timer alone ends the state, whether or not the target point has been reached.
void LeavingCover::update(float dt) {
    timer -= dt;
    if (timer < 0.0f)
        end();
}

void LeavingCover::onExit() {
    ai->getMoveTarget()->reset();
    ai->getSeparation()->reset();
}

TakingCoverFromExplosion::TakingCoverFromExplosion(FighterAi* ai) : AiState<FighterAi>(ai) {}

void TakingCoverFromExplosion::onEnter() {
    recheckTimer = 0.0f;
    ai->getMoveTarget()->setArrivalDistance(EXPLOSION_ARRIVAL_DISTANCE);
    activateSeparation(ai, 1.0f);
}

void TakingCoverFromExplosion::update(float dt) {
    dive(dt);
    recheckTimer -= dt;
    if (recheckTimer < 0.0f) {
        chooseWay();
        recheckTimer = ai->getAiSpec()->COVER_STATUS_RECHECK_TIME;
    }
    if (ai->getMoveTarget()->isActive()) {
        ai->setRun(true);
        ai->setWantsCrouch(false);
    } else {
        ai->setRun(false);
        ai->setWantsCrouch(true);
        if (ai->hasAlarmPosition())
            ai->getControl()->aim(true, ai->getAlarmPosition());
    }
}

// Counts down to a single roll for a dive. From 3, steps of 0.5 leave 2.5, 2, 1.5 and 1 without
// effect, and the step to 0.5 rolls. Setting -1 afterwards prevents a second roll until a new
// countdown is given, and the next call withdraws the prone request.
void TakingCoverFromExplosion::dive(float dt) {
    if (diveCountdown <= 0.0f) {
        ai->setWantsProne(false);
        return;
    }
    diveCountdown -= dt;
    if (diveCountdown >= DIVE_TIME)
        return;
    if (randomRange(0.0f, 1.0f) < ai->getAiSpec()->DIVE_FROM_GRENADE_PROBABILITY) {
        const Character* soldier = ai->getCharacter();
        const Ogre::Vector3 velocity = soldier->getVelocity();
        const Ogre::Vector3 away = groundPlaneDirection(soldier->getPosition() - explosionPosition);
        // Diving toward the blast would only bring the soldier nearer.
        if (velocity.length() > DIVE_SPEED && away.dotProduct(groundPlaneDirection(soldier->getForward())) > 0.0f)
            ai->setWantsProne(true);
    }
    diveCountdown = -1.0f;
}

// Collects obstacles around the leader's block, or his own without a leader, but ranks their stand
// points by distance from the soldier himself. With no free point below the starting distance he
// flees from the blast instead.
void TakingCoverFromExplosion::chooseWay() {
    SteeringBehaviours::MoveTarget* moveTarget = ai->getMoveTarget();
    Character* soldier = ai->getCharacter();
    const Ogre::Vector3 position = soldier->getPosition();
    owner()->getBlockGrid().getCharactersNearBlock(soldier->getWorldBlock(), witnesses, false);

    const TeamInfo* team = ai->getTeamInfo();
    const Character* leader = team && team->getLeader() ? team->getLeader() : soldier;
    candidates.clear();
    owner()->getBlockGrid().collectCoverCandidates(leader->getWorldBlock(), position, candidates,
                                                   ai->getAiSpec()->LEADER_SIGHT_RANGE * owner()->getDaylightFactor(),
                                                   nullptr, false);
    const bool strict = team && team->getStatusFlag();
    float best = NO_COVER_DISTANCE;
    bool found = false;
    Ogre::Vector3 chosen = Ogre::Vector3::ZERO;
    for (const StaticObject* candidate : candidates) {
        CoverSpot spot;
        spot.reset();
        if (!candidate->findCoverSpot(explosionPosition, spot, strict))
            continue;
        // Both points of a spot compete, so an obstacle whose first point is taken can still offer
        // its second.
        for (const Ogre::Vector3& point : {spot.getFirstCoverPosition(), spot.getSecondCoverPosition()}) {
            bool taken = false;
            for (const Character* witness : witnesses) {
                if (witness == soldier || lengthXZManhattan(witness->getPosition() - position) > WITNESS_RANGE)
                    continue;
                if (lengthXZManhattan(witness->getPosition() - point) < STAND_POINT_TAKEN_DISTANCE &&
                    !holdsShield(witness)) {
                    taken = true;
                    break;
                }
            }
            const float distance = distanceXZ(point, position);
            if (!taken && distance < best) {
                best = distance;
                chosen = point;
                found = true;
            }
        }
    }
    if (found)
        moveTarget->seekTo(chosen);
    else
        moveTarget->fleeFrom(explosionPosition);
}

void TakingCoverFromExplosion::onExit() {
    ai->setRun(false);
    ai->setWantsCrouch(false);
    ai->setWantsProne(false);
    ai->getControl()->aim(false, Ogre::Vector3::ZERO);
    ai->getSeparation()->reset();
}

CrouchingNearLeader::CrouchingNearLeader(FighterAi* ai) : AiState<FighterAi>(ai) {}

void CrouchingNearLeader::onEnter() {
    const TeamInfo& team = requireSquad(ai, "CHECK: AI taking cover, bad teaminfo");
    ai->setRun(false);
    SteeringBehaviours::MoveTarget* moveTarget = ai->getMoveTarget();
    moveTarget->setArrivalDistance(NEAR_LEADER_ARRIVAL_DISTANCE);
    moveTarget->setSlowingDistance(NEAR_LEADER_SLOWING_DISTANCE);
    activateSeparation(ai, NEAR_LEADER_SEPARATION_RADIUS);
    // This is the leader's position at the moment of entry. The walk does not track him; update
    // sends the soldier off again after arrival if the leader has moved too far.
    moveTarget->arriveAt(team.getLeader()->getPosition());
}

void CrouchingNearLeader::update(float) {
    const TeamInfo* team = ai->getTeamInfo();
    const Character* leader = team ? team->getLeader() : nullptr;
    if (!leader)
        return;
    const bool leaderLow = team->hasLeaderStayedLow();
    SteeringBehaviours::MoveTarget* moveTarget = ai->getMoveTarget();
    if (moveTarget->isActive()) {
        if (leaderLow) {
            ai->setWantsCrouch(true);
            ai->setRun(false);
        } else {
            ai->setWantsCrouch(false);
            runIfFar(ai, moveTarget->getTarget());
        }
        return;
    }
    ai->setRun(false);
    const Character* soldier = ai->getCharacter();
    const float rejoinRange = ai->getAiSpec()->CROUCHING_NEAR_LEADER_REJOIN_RANGE;
    // The range is compared with |dx| + |dz|: 6 on each axis counts as 12, although the straight
    // line is about 8.5.
    if (lengthXZManhattan(leader->getPosition() - soldier->getPosition()) > rejoinRange) {
        moveTarget->arriveAt(leader->getPosition());
        ai->setWantsCrouch(leaderLow);
    } else {
        // A soldier at rest crouches even beside an upright leader; one still moving crouches only
        // if the leader is low.
        ai->setWantsCrouch(UsingCover::isStill(soldier) || leaderLow);
    }
}

void CrouchingNearLeader::onExit() {
    ai->setRun(false);
    ai->setWantsCrouch(false);
    ai->getSeparation()->reset();
    ai->getMoveTarget()->reset();
}

}  // namespace FighterAiStates
