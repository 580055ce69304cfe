#include "ai/AiChecks.h"

#include "ai/FighterAi.h"
#include "ai/Sight.h"
#include "ai/states/MedicStates.h"
#include "config/CharacterAiSpec.h"
#include "core/MathUtil.h"
#include "core/RandomGenerator.h"
#include "core/geometry/Directions.h"
#include "definitions/VehicleSlot.h"
#include "definitions/WeaponSpec.h"
#include "factions/CoverSpot.h"
#include "factions/TeamInfo.h"
#include "game/Game.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterControl.h"
#include "soldiers/Person.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"

#include <algorithm>
#include <vector>

namespace {

// Enemies hidden at least this well do not count as seen.
const float HIDDEN_PROTECTION = 0.9f;
// Fire landing nearer than this (|dx| + |dz|) is fire at the soldier.
const float INCOMING_FIRE_RANGE = 12.0f;
const float SPEED_OF_SOUND = 343.0f;
const float MIN_PROJECTILE_SPEED = 0.1f;
const float MAX_NOTICE_DELAY = 2.0f;
// The soldier looks this far from where the fire landed toward the shooter.
const float LOOK_TOWARD_SHOOTER = 8.0f;
// Set on a wounded soldier who called for a medic.
const int32_t CALLED_MEDIC_FLAG = 2;
const float SUPPLY_CRATE_RANGE = 20.0f;
// A rifle this precise belongs on a roof.
const int32_t RIFLE_CLASS = 2;
const float ROOF_RIFLE_ACCURACY = 0.95f;
const float STAB_HEIGHT_LIMIT = 2.0f;

// The block whose surroundings the squad watches: its leader's, else the
// soldier's own.
WorldBlock* squadBlock(const FighterAi& ai) {
    const TeamInfo* team = ai.getTeamInfo();
    const Character* leader = team ? team->getLeader() : nullptr;
    return leader ? leader->getWorldBlock() : ai.getCharacter()->getWorldBlock();
}

bool isSquadAlarmed(const FighterAi& ai) {
    return ai.getTeamInfo() && ai.getTeamInfo()->getStatusFlag();
}

}  // namespace

bool checkForEnemies(Game* game, FighterAi* ai, float sightRange) {
    if (game->isGameOver())
        return false;
    Character* soldier = ai->getCharacter();
    const CharacterAiSpec& parameters = *ai->getAiSpec();
    const float daylight = game->getDaylightFactor();
    Ogre::Vector3 observer = soldier->getPosition();
    observer.y = 0.0f;
    const Ogre::Vector3 view = groundPlaneDirection(soldier->getAimDirection());
    const SightParams params = makeSightParams(sightRange * daylight,
                                               parameters.MONITOR_ENEMIES_MAX_DOT_RANGE * daylight,
                                               parameters.MONITOR_ENEMIES_MIN_DOT_RANGE_OFFSET);
    WorldBlock* block = squadBlock(*ai);
    std::vector<Character*> enemies;
    game->findVisibleEnemies(block, soldier->getFactionId(), observer, view, enemies, params);
    Ogre::Vector3 lookAt = Ogre::Vector3::ZERO;
    if (enemies.empty())
        return ai->findIncomingFire(lookAt);

    std::vector<StaticObject*> candidates;
    game->collectCoverCandidates(block, observer, candidates, sightRange * daylight, soldier->getVehicle(), false);
    if (candidates.empty())
        return true;
    const bool strict = isSquadAlarmed(*ai);
    std::vector<CoverSpot> spots;
    for (StaticObject* candidate : candidates) {
        CoverSpot spot;
        spot.reset();
        if (candidate->findCoverSpot(observer, spot, strict))
            spots.push_back(spot);
    }
    if (spots.empty())
        return true;
    const float eyeHeight = soldier->getEyeHeight();
    for (const Character* enemy : enemies) {
        float protection = 0.0f;
        for (const CoverSpot& spot : spots)
            protection = std::max(protection,
                                  spot.protectionAgainst(enemy->getPosition(), enemy->getCurrentHeight(), eyeHeight));
        if (protection < HIDDEN_PROTECTION)
            return true;
    }
    return ai->findIncomingFire(lookAt);
}

bool FighterAi::findIncomingFire(Ogre::Vector3& position, Character** shooter) const {
    std::vector<Character*>& near = fireCheckCharacters;
    game->getCharactersNearBlock(character->getWorldBlock(), near, false);
    const Ogre::Vector3 own = character->getPosition();
    const bool alarmed = isSquadAlarmed(*this);
    for (Character* other : near) {
        if (!other || !other->hasFiredRecently())
            continue;
        const Ogre::Vector3 target = other->getLastFireTarget();
        if (!(lengthXZManhattan(target - own) < INCOMING_FIRE_RANGE))
            continue;
        // The bullet of a suppressed weapon is noticed when it arrives, the
        // report of any other when it is heard.
        const Ogre::Vector3 from = other->getPosition();
        const float distance = from.distance(target);
        const Weapon* weapon = other->getCurrentWeapon();
        const bool suppressed = weapon && weapon->isSuppressed();
        float delay = 0.0f;
        if (weapon && suppressed) {
            const float speed = weapon->getSpec() ? weapon->getSpec()->projectile_speed : 0.0f;
            delay = distance / std::max(speed, MIN_PROJECTILE_SPEED);
        } else if (weapon) {
            delay = distance / SPEED_OF_SOUND;
        }
        if (!alarmed)
            delay += suppressed ? aiSpec->BEING_SHOT_AT_UNALERTED_SUPPRESSED_DETECTION_DELAY
                                : aiSpec->BEING_SHOT_AT_UNALERTED_DETECTION_DELAY;
        delay = std::min(std::max(delay, 0.0f), MAX_NOTICE_DELAY);
        if (!(other->getFiringTime() > delay))
            continue;
        const Ogre::Vector3 toShooter = groundPlaneDirection(from - target);
        position = target + LOOK_TOWARD_SHOOTER * toShooter;
        if (shooter && other->getFactionId() != character->getFactionId())
            *shooter = other;
        return true;
    }
    return false;
}

bool FighterAi::canHeal() const {
    return character->hasUsableSecondary();
}

bool FighterAi::findWoundedToHeal(Character*& patient, bool callersOnly) const {
    const int32_t faction = character->getFactionId();
    std::vector<const Character*> healers;
    for (const Character* other : game->getCharacters()) {
        if (other && !other->isDead() && other->getFactionId() == faction && !other->isWounded() &&
            other->isHoldingUsableSecondary())
            healers.push_back(other);
    }
    const Ogre::Vector3 own = character->getPosition();
    const float busyDistance = aiSpec->CONSIDER_SOMEONE_ALREADY_HEALING_WOUNDED_DISTANCE;
    float best = aiSpec->MAXIMUM_DISTANCE_TO_CONSIDER_FOR_HEAL;
    bool found = false;
    for (Character* wounded : game->getCharacters()) {
        if (!wounded || wounded->isDead() || wounded->getFactionId() != faction || !wounded->isWounded())
            continue;
        if (callersOnly && !wounded->isStateFlagSet(CALLED_MEDIC_FLAG))
            continue;
        if (wounded->getMedicHandle())
            continue;
        const Ogre::Vector3 where = wounded->getPosition();
        const bool tended = std::any_of(healers.begin(), healers.end(), [&](const Character* healer) {
            return healer != character && lengthXZManhattan(healer->getPosition() - where) < busyDistance;
        });
        if (tended)
            continue;
        const float distance = lengthXZManhattan(where - own);
        if (distance < best) {
            best = distance;
            patient = wounded;
            found = true;
        }
    }
    return found;
}

bool FighterAi::checkHealing(FighterAiStates::Healing& healing, float& timer, float dt, bool callersOnly) {
    if (!canHeal())
        return false;
    timer -= dt;
    if (timer >= 0.0f)
        return false;
    timer = aiSpec->CHECK_WOUNDED_TIME;
    Character* patient = nullptr;
    if (!findWoundedToHeal(patient, callersOnly))
        return false;
    healing.setPatient(patient);
    return true;
}

bool FighterAi::prefersRoofs() const {
    const Weapon* weapon = character->getCurrentWeapon();
    const WeaponSpec* spec = weapon ? weapon->getSpec() : nullptr;
    if (spec && spec->weaponClass == RIFLE_CLASS && spec->accuracy_factor > ROOF_RIFLE_ACCURACY)
        return true;
    return randomUnit() < aiSpec->PREFER_ROOFS_PROBABILITY;
}

void FighterAi::stabIfInReach(Character* target) {
    bool jump = false;
    if (!target || character->isWounded() || !isInStabReach(target, this, jump))
        return;
    if (jump)
        control->setJump(true);
    else
        control->setStab(true);
}

Character* FighterAi::chooseEnemy(float sightRange) const {
    float factor = 1.0f;
    bool vehiclesOnly = false;
    float turretCosine = -1.0f;
    character->getSightFactor(factor, vehiclesOnly, turretCosine);
    const Character* leader = teamInfo ? teamInfo->getLeader() : nullptr;
    if (!leader)
        leader = character;
    // The leader's squad order points at a target only while he holds its
    // button: the foot channel for soldiers on foot, the vehicle channel for
    // those in vehicles.
    const Ogre::Vector3* squadTarget = nullptr;
    if (leader != character) {
        const int32_t channel = character->isInVehicle() ? 1 : 0;
        if (leader->isSquadCommandPressed(channel))
            squadTarget = &leader->getSquadCommandTarget(channel);
    }
    return game->chooseEnemyTarget(character->getPosition(), character->getAimDirection(), sightRange, coverObject,
                                   *aiSpec, factor, vehiclesOnly, character->getEyeHeight(), squadTarget,
                                   character->getVehicle(), leader->getWorldBlock(), leader->getFactionId(),
                                   teamInfo && teamInfo->getStatusFlag(), turretCosine, nullptr);
}

bool findSupplyCrateNear(FighterAi* ai, Ogre::Vector3& position, bool& flag) {
    flag = false;
    const Character* soldier = ai->getCharacter();
    if (!needsSupplies(soldier) || !soldier->getWorldBlock())
        return false;
    const Ogre::Vector3 own = soldier->getPosition();
    float best = SUPPLY_CRATE_RANGE;
    bool found = false;
    for (const StaticObject* crate : soldier->getWorldBlock()->getSupplyCrates()) {
        const float distance = lengthXZManhattan(crate->getPosition() - own);
        if (distance < best) {
            best = distance;
            position = crate->getPosition();
            found = true;
        }
    }
    return found;
}

bool isVehicleStillUsable(const Vehicle* vehicle, const FighterAi* ai) {
    if (!vehicle || !vehicle->isActive() || vehicle->isBroken() || vehicle->isLocked() || vehicle->getDriver() ||
        !vehicle->isSteerable())
        return false;
    if (vehicle->hasRepairer() && vehicle->getRepairerFactionId() == ai->getCharacter()->getFactionId())
        return false;
    const std::vector<VehicleSlot>& slots = vehicle->getSlots();
    return slots.size() != 1 || slots.front().occupant == nullptr;
}

bool isLeaderAUser(const FighterAi* ai) {
    const TeamInfo* team = ai->getTeamInfo();
    if (!team || ai->isSquadLeader() || !team->getLeader())
        return false;
    return ai->getGame()->getCharacterMachineId(team->getLeader());
}

bool isInStabReach(const Character* target, const FighterAi* attacker, bool& jump) {
    jump = false;
    const Character* soldier = attacker->getCharacter();
    const Ogre::Vector3 offset = target->getPosition() - soldier->getPosition();
    if (std::fabs(offset.y) >= STAB_HEIGHT_LIMIT || lengthXZManhattan(offset) >= attacker->getAiSpec()->STAB_RANGE)
        return false;
    const Ogre::Vector3 towards = normalisedIfLong(offset);
    if (!(towards.dotProduct(groundPlaneDirection(soldier->getAimDirection())) > 0.0f))
        return false;
    jump = target->isHiddenInVehicle();
    return true;
}

bool needsSupplies(const Character* character) {
    const Person* person = character ? character->getPerson() : nullptr;
    return person && float(person->getGrenadeAmount()) < 0.5f * float(person->getGrenadeCapacity());
}
