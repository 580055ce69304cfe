/*
 * Picks an enemy, or a place, for a soldier or a vehicle gun to shoot at. The two turret methods
 * find the seat's weapon, its origin, view and eye height, and pass these to chooseEnemyTarget or
 * chooseAimPoint. Both of those derive a cone and range from the AI parameters, collect candidates
 * with it, weigh them against nearby cover and keep the best score. A VehicleTask, where given, is
 * filled along the way with what was seen and preferred. Having found nothing is reported as null
 * or as NEGATIVE_UNIT_X.
 */
#include "game/Game.h"

#include "ai/Sight.h"
#include "ai/VehicleTask.h"
#include "config/CharacterAiSpec.h"
#include "core/MathUtil.h"
#include "definitions/VehicleSlot.h"
#include "definitions/WeaponSpec.h"
#include "factions/CoverSpot.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "world/StaticObject.h"
#include "world/BlockGrid.h"

#include <algorithm>

// The soldier AI's choice of whom or where to shoot: near targets, targets
// near the squad's ordered target and targets not hidden behind cover score
// higher.

namespace {

// Nothing that scores this little is worth a shot.
const float MIN_TARGET_SCORE = 0.01f;
// A target hidden better than this is passed over.
const float MAX_TARGET_PROTECTION = 0.5f;
// Above this a gun's target counts as preferred.
const float PREFERRED_TARGET_SCORE = 0.5f;
// Aim points are tested against cover as standing soldiers.
const float AIM_POINT_TARGET_HEIGHT = 2.0f;

// The reach and cone of one choice.
struct TargetSight {
    // Bounds the sight search and is the distance at which the nearness part of a score reaches 0.
    float maxRange = 0.0f;
    // Beyond this a candidate that lies in the cone is still passed over. The muzzle limits do not
    // apply to it.
    float noticeDistance = 0.0f;
    SightParams params;
};

// The cone opens with daylight: with a dot range of 0.4, highDot is 0.6 at a daylight factor of 1
// and 0.8 at 0.5.
TargetSight makeTargetSight(const Game& game, float sightRange, const CharacterAiSpec& parameters,
                            float rangeFactor, float turretCosine) {
    TargetSight sight;
    // The cap comes before the range factor. A sight range of 100, a muzzle factor of 1.5 and a
    // cap of 120 give 120; a range factor of 2 then makes maxRange 240 and noticeDistance 200.
    const float sightDistance = std::min(sightRange * parameters.SIGHT_RANGE_MUZZLE_FACTOR,
                                         parameters.MAX_SIGHT_RANGE_WITH_MUZZLE);
    sight.maxRange = rangeFactor * sightDistance;
    sight.noticeDistance = sightRange * rangeFactor;
    // A turret that cannot turn far narrows the cone; -1 changes nothing.
    const float highDot = 1.0f - parameters.CHOOSE_ENEMY_MAX_DOT_RANGE * game.getDaylightFactor();
    const float lowDot = highDot + parameters.CHOOSE_ENEMY_MIN_DOT_RANGE_OFFSET;
    sight.params.minRange = 0.0f;
    sight.params.maxRange = sight.maxRange;
    // Larger cosines mean narrower cones, hence the maximum: a highDot of 0.8 with a turret cosine
    // of 0.95 becomes 0.95, about 18 degrees. The low limit is raised too, or it would still let
    // in targets the turret cannot reach.
    sight.params.highDot = std::max(highDot, turretCosine);
    sight.params.lowDot = std::max(lowDot, turretCosine);
    return sight;
}

// 1 on the squad target falling to 0 at the score range; every target gets
// the full bonus when the squad has no target.
float squadTargetBonus(const Ogre::Vector3* squadTarget, const Ogre::Vector3& position, float range) {
    if (!squadTarget)
        return 1.0f;
    // The quick |dx| + |dz| test decides first. With a range of 20, a target 10 away along one
    // axis gets 0.5, while one 12 off on both axes sums to 24 and gets 0, though its straight
    // distance is 17. A range of 0 also ends here, before the division.
    if (!(lengthXZManhattan(position - *squadTarget) < range))
        return 0.0f;
    return 1.0f - std::min(distanceXZ(*squadTarget, position), range) / range;
}

// The spots of the cover candidates around the observer, in candidate
// order, except behind the observer's own cover object.
void buildCoverSpots(const Game& game, WorldBlock* block, const Ogre::Vector3& observer, float extraRange,
                     const Vehicle* ownVehicle, const StaticObject* ownCover, bool strictCover,
                     std::vector<CoverSpot>& spots) {
    std::vector<StaticObject*> candidates;
    game.getBlockGrid().collectCoverCandidates(block, observer, candidates, extraRange, ownVehicle, false);
    for (StaticObject* candidate : candidates) {
        if (candidate == ownCover)
            continue;
        CoverSpot spot;
        spot.reset();
        if (candidate->findCoverSpot(observer, spot, strictCover))
            spots.push_back(spot);
    }
}

// The best protection the spots give a target, leaving out the spots of one
// object (the target's own vehicle).
float bestProtection(const std::vector<CoverSpot>& spots, const Ogre::Vector3& position, float targetHeight,
                     float eyeHeight, const StaticObject* leaveOut) {
    // Without spots, or with none that helps, the protection is 0 and the target counts as open.
    float best = 0.0f;
    for (const CoverSpot& spot : spots) {
        // A vehicle can itself be a cover object, and its spot would otherwise hide the very crew
        // sitting in it.
        if (leaveOut && spot.object == leaveOut)
            continue;
        best = std::max(best, spot.protectionAgainst(position, targetHeight, eyeHeight));
    }
    return best;
}

// The seat's first turret; -1 when the vehicle lacks the seat, or the seat
// lists no turret or one the vehicle lacks.
int32_t firstSeatTurret(const Vehicle* vehicle, int32_t seat) {
    if (!vehicle || seat < 0 || size_t(seat) >= vehicle->getSlots().size())
        return -1;
    // Only the first turret of the seat is looked at, even if the seat lists several.
    const std::vector<int32_t>& turrets = vehicle->getSlots()[size_t(seat)].turrets;
    if (turrets.empty() || turrets.front() < 0 || size_t(turrets.front()) >= vehicle->getTurrets().size())
        return -1;
    return turrets.front();
}

}  // namespace

Character* Game::chooseEnemyTarget(const Ogre::Vector3& observer, const Ogre::Vector3& viewDirection,
                                   float sightRange, const StaticObject* ownCover, const CharacterAiSpec& parameters,
                                   float rangeFactor, bool vehiclesOnly, float eyeHeight,
                                   const Ogre::Vector3* squadTarget, const Vehicle* ownVehicle, WorldBlock* block,
                                   int32_t factionId, bool strictCover, float turretCosine, VehicleTask* task) const {
    const TargetSight sight = makeTargetSight(*this, sightRange, parameters, rangeFactor, turretCosine);
    std::vector<Character*> enemies;
    findTargetableEnemies(block, factionId, observer, viewDirection, enemies, sight.params, vehiclesOnly);
    // The task gets everything seen, including enemies that are then not noticed or are hidden,
    // and it gets the cone even when nobody is found.
    if (task) {
        for (const Character* enemy : enemies)
            task->seenPositions.push_back(enemy->getPosition());
        task->highDot = sight.params.highDot;
    }
    // Leaving here also saves the cover search, which matters only when there is somebody to hide.
    if (enemies.empty())
        return nullptr;
    std::vector<CoverSpot> spots;
    buildCoverSpots(*this, block, observer, sight.maxRange, ownVehicle, ownCover, strictCover, spots);

    const float squadRange = parameters.CHOOSE_ENEMY_SQUAD_TARGET_SCORE_RANGE;
    // Starting from the minimum instead of 0 is what makes the result null when every enemy is
    // hidden or scores next to nothing.
    float bestScore = MIN_TARGET_SCORE;
    Character* best = nullptr;
    for (Character* enemy : enemies) {
        const Ogre::Vector3 position = enemy->getPosition();
        const float distance = distanceXZ(observer, position);
        if (!enemy->isNoticeableAt(distance, sight.noticeDistance))
            continue;
        // At distance 60 with a maxRange of 240 nearness gives 0.75. A target half the score range
        // from the squad's target adds 0.5, for 1.25 in all. Without a squad target everyone adds
        // 1, so nearness alone decides.
        float score = (1.0f - distance / sight.maxRange) + squadTargetBonus(squadTarget, position, squadRange);
        if (!spots.empty() && bestProtection(spots, position, enemy->getCurrentHeight(), eyeHeight,
                                             enemy->getVehicleCollisionObject()) > MAX_TARGET_PROTECTION)
            score = 0.0f;
        // Being strict, this leaves equal scores to the enemy that was listed first.
        if (score > bestScore) {
            bestScore = score;
            best = enemy;
        }
        // A hidden target has score 0 and is not preferred. Without a squad target each open one
        // within maxRange scores at least 1 and so is.
        if (task && score > PREFERRED_TARGET_SCORE)
            task->preferredPositions.push_back(position);
    }
    return best;
}

// Works as chooseEnemyTarget does, but on positions, which can belong to virtual characters or be
// random aim points with nobody there.
Ogre::Vector3 Game::chooseAimPoint(const Ogre::Vector3& observer, const Ogre::Vector3& viewDirection, float sightRange,
                                   const StaticObject* ownCover, const CharacterAiSpec& parameters, float rangeFactor,
                                   bool, float eyeHeight, const Ogre::Vector3* squadTarget, const Vehicle* ownVehicle,
                                   WorldBlock* block, int32_t factionId, bool strictCover, float turretCosine,
                                   VehicleTask* task) const {
    const TargetSight sight = makeTargetSight(*this, sightRange, parameters, rangeFactor, turretCosine);
    std::vector<Ogre::Vector3> positions;
    // Besides finding positions, this call may set the task's nearOwnBase.
    findVisibleEnemyPositions(block, factionId, observer, viewDirection, positions, sight.params, task);
    if (task) {
        task->seenPositions.insert(task->seenPositions.end(), positions.begin(), positions.end());
        task->highDot = sight.params.highDot;
    }
    // The unit vector stands for no aim point; callers must compare with it before they use the
    // result as a place.
    if (positions.empty())
        return Ogre::Vector3::NEGATIVE_UNIT_X;
    std::vector<CoverSpot> spots;
    buildCoverSpots(*this, block, observer, sight.maxRange, ownVehicle, ownCover, strictCover, spots);

    const float squadRange = parameters.CHOOSE_ENEMY_SQUAD_TARGET_SCORE_RANGE;
    float bestScore = MIN_TARGET_SCORE;
    Ogre::Vector3 best = Ogre::Vector3::NEGATIVE_UNIT_X;
    for (const Ogre::Vector3& position : positions) {
        const float distance = distanceXZ(observer, position);
        // A bare position has no character to ask whether it is noticeable, so the plain distance
        // decides.
        if (!(distance < sight.noticeDistance))
            continue;
        float score = (1.0f - distance / sight.maxRange) + squadTargetBonus(squadTarget, position, squadRange);
        // No vehicle belongs to a bare position, so no spot is left out and each one counts.
        if (!spots.empty() &&
            bestProtection(spots, position, AIM_POINT_TARGET_HEIGHT, eyeHeight, nullptr) > MAX_TARGET_PROTECTION)
            score = 0.0f;
        if (score > bestScore) {
            bestScore = score;
            best = position;
        }
        if (task && score > PREFERRED_TARGET_SCORE)
            task->preferredPositions.push_back(position);
    }
    return best;
}

Character* Game::chooseTurretTarget(int32_t factionId, WorldBlock* block, const Vehicle* vehicle, int32_t seat,
                                    float sightRange, const CharacterAiSpec& parameters) const {
    const int32_t turret = firstSeatTurret(vehicle, seat);
    // firstSeatTurret gives -1 for a null vehicle, so the vehicle is used only when it exists. A
    // missing turret and a missing weapon end the same way below.
    const Weapon* weapon = turret >= 0 ? vehicle->getTurretWeapon(turret) : nullptr;
    if (!weapon)
        return nullptr;
    // These values narrow nothing: full range, any enemy, and a cosine of -1. getSeatSightFactor
    // replaces them where the seat has limits of its own.
    float factor = 1.0f;
    bool vehiclesOnly = false;
    float turretCosine = -1.0f;
    getSeatSightFactor(vehicle, seat, factor, vehiclesOnly, turretCosine);
    // Forward is +Z in the turret's own axes; the orientation turns it into the view direction the
    // cone is built around.
    const Ogre::Vector3 view = vehicle->getTurretMidOrientation(turret) * Ogre::Vector3::UNIT_Z;
    float eyeHeight = 0.0f;
    getSeatWeaponSightHeight(vehicle, seat, eyeHeight);
    // A gun has no cover of its own and no squad target, so each enemy gets the full squad bonus.
    // Its own vehicle is passed on for the cover search.
    return chooseEnemyTarget(weapon->getPosition(), view, sightRange, nullptr, parameters, factor, vehiclesOnly,
                             eyeHeight, nullptr, vehicle, block, factionId, true, turretCosine, nullptr);
}

Ogre::Vector3 Game::chooseTurretAimPoint(int32_t factionId, WorldBlock* block, const Vehicle* vehicle, int32_t seat,
                                         float sightRange, const CharacterAiSpec& parameters, VehicleTask* task) const {
    const int32_t turret = firstSeatTurret(vehicle, seat);
    const Weapon* weapon = turret >= 0 ? vehicle->getTurretWeapon(turret) : nullptr;
    if (!weapon)
        return Ogre::Vector3::NEGATIVE_UNIT_X;
    float factor = 1.0f;
    bool vehiclesOnly = false;
    float turretCosine = -1.0f;
    getSeatSightFactor(vehicle, seat, factor, vehiclesOnly, turretCosine);
    const Ogre::Vector3 view = vehicle->getTurretMidOrientation(turret) * Ogre::Vector3::UNIT_Z;
    Ogre::Vector3 origin = weapon->getPosition();
    float eyeHeight = 0.0f;
    if (vehicle->isFrozen()) {
        // A frozen vehicle's weapons are not placed: aim from the turret.
        origin = vehicle->getTurretOrigin(turret);
        // The eye height is a height in the world, not above the vehicle: an origin at 12 with an
        // offset of 0.5 gives 12.5. A weapon without a definition adds nothing.
        eyeHeight = origin.y + (weapon->getSpec() ? weapon->getSpec()->sight_height_offset : 0.0f);
    } else {
        getSeatWeaponSightHeight(vehicle, seat, eyeHeight);
    }
    // Written before the choice, so the task knows the gun's place and view even when no aim point
    // is found. Without a weapon the method has already returned and the task is untouched.
    if (task) {
        task->direction = view;
        task->position = origin;
    }
    return chooseAimPoint(origin, view, sightRange, nullptr, parameters, factor, vehiclesOnly, eyeHeight, nullptr,
                          vehicle, block, factionId, true, turretCosine, task);
}
