/*
 * Answers the questions a soldier's behaviour states ask before acting: is there someone to fight
 * or heal, a vehicle to enter, a place for cover, a point to aim at. The free functions and
 * FighterAi methods read the soldier, his AI spec, his squad and the world, send requests through
 * the soldier's control, and leave countdown timers to the caller. Searches hand back positions
 * and patients through reference parameters, which mean something only when the returned bool is
 * true. Many range tests use |dx| + |dz|, so a target 3 away on x and 4 on z counts as 7 away, not
 * 5.
 */
#include "ai/AiChecks.h"

#include "ai/FighterAi.h"
#include "ai/Sight.h"
#include "ai/states/MedicStates.h"
#include "ai/states/MovingStates.h"
#include "ai/states/VehicleStates.h"
#include "config/CharacterAiSpec.h"
#include "config/SoldierGroup.h"
#include "core/MathUtil.h"
#include "core/RandomGenerator.h"
#include "core/geometry/Directions.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/VehicleSlot.h"
#include "definitions/WeaponSpec.h"
#include "factions/CoverSpot.h"
#include "factions/TeamInfo.h"
#include "game/facets/GameServices.h"
#include "items/CallSpec.h"
#include "items/Grenade.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterControl.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"
#include "world/RoadNetwork.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <OgreMath.h>
#include <OgreQuaternion.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Enemies hidden at least this well do not count as seen.
const float HIDDEN_PROTECTION = 0.9f;
// Fire landing nearer than this (|dx| + |dz|) is fire at the soldier.
const float INCOMING_FIRE_RANGE = 12.0f;
// Divides a distance to give the seconds until a shot is heard: 171.5 away is heard after 0.5 s.
const float SPEED_OF_SOUND = 343.0f;
// Floor for a projectile speed used as a divisor, so that a spec speed of 0 gives a long time
// instead of infinity.
const float MIN_PROJECTILE_SPEED = 0.1f;
// Cap in seconds on the summed delay, so that a very distant or slow shot is still noticed.
const float MAX_NOTICE_DELAY = 2.0f;
// The soldier looks this far from where the fire landed toward the shooter.
const float LOOK_TOWARD_SHOOTER = 8.0f;
// Set on a wounded soldier who called for a medic.
const int32_t CALLED_MEDIC_FLAG = 2;
const float SUPPLY_CRATE_RANGE = 20.0f;
// A rifle this precise belongs on a roof.
const int32_t RIFLE_CLASS = 2;
// Compared with a strict greater-than, so exactly this accuracy does not qualify.
const float ROOF_RIFLE_ACCURACY = 0.95f;
const float STAB_HEIGHT_LIMIT = 2.0f;
// A vehicle moving faster than this per physics step (|dx| + |dz|) is led.
const float LEAD_SPEED = 0.1f;
// Turns a velocity per physics step into one per second: 0.2 per step is 12 per second.
const float PHYSICS_STEPS_PER_SECOND = 60.0f;
// The aim point lies this far above the middle of the target's height.
const float AIM_RAISE = 0.1f;
// A comrade nearer than this is fighting beside the soldier already.
const float HELP_MIN_DISTANCE = 5.0f;
// Top of the deploy area and of its pick window. Both start at height 0, so an object positioned
// below 0 is not kept as an obstacle.
const float DEPLOY_AREA_HEIGHT = 1000.0f;
// Height of the box tested at a deploy spot; an obstacle whose box begins above it does not block
// the spot.
const float DEPLOY_CANDIDATE_HEIGHT = 10.0f;

// The block whose surroundings the squad watches: its leader's, else the
// soldier's own.
WorldBlock* squadBlock(const FighterAi& ai) {
    const TeamInfo* team = ai.getTeamInfo();
    const Character* leader = team ? team->getLeader() : nullptr;
    return leader ? leader->getWorldBlock() : ai.getCharacter()->getWorldBlock();
}

// False as well for a soldier without a team, who is therefore treated as unalerted.
bool isSquadAlarmed(const FighterAi& ai) {
    return ai.getTeamInfo() && ai.getTeamInfo()->getStatusFlag();
}

// Of the group's calls the soldier can afford and keep accepts, one at
// random by its index in the game's list; counted twice rather than listed,
// so that nothing is allocated.
template <class Keep>
int32_t pickAffordableCall(const Character* soldier, Keep keep) {
    // A missing soldier, person or group gives -1, the same answer as an empty choice. Past the
    // group test the person is known to be set, since the group came from him.
    const Person* person = soldier ? soldier->getPerson() : nullptr;
    const SoldierGroup* group = person ? person->getSoldierGroup() : nullptr;
    if (!group)
        return -1;
    const float points = person->getJobPoints();
    // The price must lie strictly below the points: with 100 points a call costing 100 is refused.
    // Counting and picking both use this test, so keep has to answer the same for the same call
    // each time.
    auto usable = [&](const CallSpec* call) { return call && call->getBuyPrice() < points && keep(*call); };
    const std::vector<CallSpec*>& calls = group->getCalls();
    const int32_t count = int32_t(std::count_if(calls.begin(), calls.end(), usable));
    if (count == 0)
        return -1;
    int32_t pick = randomInt() % count;
    for (const CallSpec* call : calls) {
        // The order of the && matters, since pick may drop only on a usable call. With pick 1 and
        // usable calls at places 0, 2 and 5, place 0 lowers pick to 0 and place 2 is returned.
        if (usable(call) && pick-- == 0)
            return call->getIndex();
    }
    return -1;
}

// The box wholly beyond one face of the other on some axis.
bool boxesApart(const Ogre::AxisAlignedBox& a, const Ogre::AxisAlignedBox& b) {
    const Ogre::Vector3& aMin = a.getMinimum();
    const Ogre::Vector3& aMax = a.getMaximum();
    const Ogre::Vector3& bMin = b.getMinimum();
    const Ogre::Vector3& bMax = b.getMaximum();
    // Strict comparisons make boxes that merely touch count as overlapping: a maximum x of 5
    // against a minimum x of 5 is not apart.
    return aMin.x > bMax.x || aMax.x < bMin.x || aMin.y > bMax.y || aMax.y < bMin.y || aMin.z > bMax.z ||
           aMax.z < bMin.z;
}

// Infinite and null boxes are settled first, because their corners describe no real extent: an
// infinite one blocks everywhere, a null one nowhere.
bool overlapsCandidate(const Ogre::AxisAlignedBox& box, const Ogre::AxisAlignedBox& candidate) {
    if (box.isInfinite())
        return true;
    if (box.isNull())
        return false;
    return !boxesApart(box, candidate);
}

}  // namespace

// Gathers the visible enemies, then the cover spots around the soldier, then looks for one enemy
// that no spot hides well enough. With enemies but no cover the answer is true at once. With no
// enemies, or with all of them hidden, findIncomingFire decides.
bool checkForEnemies(GameServices* game, FighterAi* ai, float sightRange) {
    if (game->isGameOver())
        return false;
    Character* soldier = ai->getCharacter();
    const CharacterAiSpec& parameters = *ai->getAiSpec();
    const float daylight = game->getDaylightFactor();
    Ogre::Vector3 observer = soldier->getPosition();
    // The observer's height is dropped and the view is flattened, so the soldier's own elevation
    // does not enter the searches below; his eye height is passed separately to the protection
    // test.
    observer.y = 0.0f;
    const Ogre::Vector3 view = groundPlaneDirection(soldier->getAimDirection());
    // Darkness shrinks both ranges but not the offset: with a daylight factor of 0.5 a sight range
    // of 80 becomes 40.
    const SightParams params = makeSightParams(sightRange * daylight,
                                               parameters.MONITOR_ENEMIES_MAX_DOT_RANGE * daylight,
                                               parameters.MONITOR_ENEMIES_MIN_DOT_RANGE_OFFSET);
    WorldBlock* block = squadBlock(*ai);
    std::vector<Character*> enemies;
    game->findVisibleEnemies(block, soldier->getFactionId(), observer, view, enemies, params);
    // Needed only as an argument: this check wants the yes or no of findIncomingFire and drops the
    // place it reports.
    Ogre::Vector3 lookAt = Ogre::Vector3::ZERO;
    if (enemies.empty())
        return ai->findIncomingFire(lookAt);

    std::vector<StaticObject*> candidates;
    // Cover is gathered within the same daylight-scaled range as the one used for seeing enemies.
    game->getBlockGrid().collectCoverCandidates(block, observer, candidates, sightRange * daylight,
                                                soldier->getVehicle(), false);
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
        // The best single spot counts, not the sum: spots giving 0.5 and 0.6 leave 0.6, which is
        // below 0.9, so the enemy counts as seen.
        for (const CoverSpot& spot : spots)
            protection = std::max(protection,
                                  spot.protectionAgainst(enemy->getPosition(), enemy->getCurrentHeight(), eyeHeight));
        if (protection < HIDDEN_PROTECTION)
            return true;
    }
    return ai->findIncomingFire(lookAt);
}

// Takes the first character in the list whose shot qualifies, not the nearest. Fire from the
// soldier's own faction counts too, but shooter is written only for another faction, so a caller
// must preset it to tell the two cases apart.
bool FighterAi::findIncomingFire(Ogre::Vector3& position, Character** shooter) const {
    // A member buffer reused by each call, even though the method is const; its contents should
    // not be relied on after the next call.
    std::vector<Character*>& near = fireCheckCharacters;
    game->getBlockGrid().getCharactersNearBlock(character->getWorldBlock(), near, false);
    const Ogre::Vector3 own = character->getPosition();
    const bool alarmed = isSquadAlarmed(*this);
    for (Character* other : near) {
        if (!other || !other->hasFiredRecently())
            continue;
        const Ogre::Vector3 target = other->getLastFireTarget();
        // Written as a negated less-than so that a distance that is not a number is skipped too.
        if (!(lengthXZManhattan(target - own) < INCOMING_FIRE_RANGE))
            continue;
        // The bullet of a suppressed weapon is noticed when it arrives, the
        // report of any other when it is heard.
        const Ogre::Vector3 from = other->getPosition();
        // Measured from the shooter to where the shot landed, height included, not to the soldier
        // who notices it.
        const float distance = from.distance(target);
        const Weapon* weapon = other->getCurrentWeapon();
        const bool suppressed = weapon && weapon->isSuppressed();
        float delay = 0.0f;
        if (weapon && suppressed) {
            // Flight time: 60 away at speed 120 gives 0.5 s. A weapon without a spec counts as
            // speed 0, which the floor turns into distance / 0.1 before the cap applies.
            const float speed = weapon->getSpec() ? weapon->getSpec()->projectile_speed : 0.0f;
            delay = distance / std::max(speed, MIN_PROJECTILE_SPEED);
        } else if (weapon) {
            delay = distance / SPEED_OF_SOUND;
        }
        // An unalerted soldier reacts later. A shooter with no current weapon starts from a delay
        // of 0 and gets the unsuppressed addition.
        if (!alarmed)
            delay += suppressed ? aiSpec->BEING_SHOT_AT_UNALERTED_SUPPRESSED_DETECTION_DELAY
                                : aiSpec->BEING_SHOT_AT_UNALERTED_DETECTION_DELAY;
        delay = std::min(std::max(delay, 0.0f), MAX_NOTICE_DELAY);
        // The shot counts once its firing time exceeds the delay: with a delay of 0.5, a firing
        // time of 0.4 is still unnoticed.
        if (!(other->getFiringTime() > delay))
            continue;
        // Only the direction to the shooter is given away, not his position: fire landing at x =
        // 10 from a shooter at x = 50 yields a look point at x = 18.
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

// Goes through the registry twice: first for the faction's unwounded healers, then for the
// wounded, keeping the nearest whom no other healer is close to. When nobody qualifies, patient
// keeps its old value.
bool FighterAi::findWoundedToHeal(Character*& patient, bool callersOnly) const {
    const int32_t faction = character->getFactionId();
    std::vector<const Character*> healers;
    for (const Character* other : game->getRegistry().getCharacters()) {
        if (other && !other->isDead() && other->getFactionId() == faction && !other->isWounded() &&
            other->isHoldingUsableSecondary())
            healers.push_back(other);
    }
    const Ogre::Vector3 own = character->getPosition();
    const float busyDistance = aiSpec->CONSIDER_SOMEONE_ALREADY_HEALING_WOUNDED_DISTANCE;
    // Starting from the limit lets one comparison serve both as range test and as search for the
    // nearest; someone exactly at the limit is not taken.
    float best = aiSpec->MAXIMUM_DISTANCE_TO_CONSIDER_FOR_HEAL;
    bool found = false;
    for (Character* wounded : game->getRegistry().getCharacters()) {
        if (!wounded || wounded->isDead() || wounded->getFactionId() != faction || !wounded->isWounded())
            continue;
        if (callersOnly && !wounded->isStateFlagSet(CALLED_MEDIC_FLAG))
            continue;
        if (wounded->getMedicHandle())
            continue;
        const Ogre::Vector3 where = wounded->getPosition();
        // The soldier himself may be in the healers list and has to be left out, or standing close
        // to a patient would rule that patient out for him.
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

// The ability to heal is tested before the countdown, so the timer stands still while the soldier
// cannot heal.
bool FighterAi::checkHealing(FighterAiStates::Healing& healing, float& timer, float dt, bool callersOnly) {
    if (!canHeal())
        return false;
    timer -= dt;
    if (timer >= 0.0f)
        return false;
    // Restarted before the search, so a fruitless search also waits the full interval. Any
    // overshoot is dropped: a timer at -0.03 becomes the whole interval.
    timer = aiSpec->CHECK_WOUNDED_TIME;
    Character* patient = nullptr;
    if (!findWoundedToHeal(patient, callersOnly))
        return false;
    healing.setPatient(patient);
    return true;
}

// Without such a rifle each call draws anew, so two calls for the same soldier may disagree; a
// caller that needs a steady choice must keep the answer.
bool FighterAi::prefersRoofs() const {
    const Weapon* weapon = character->getCurrentWeapon();
    const WeaponSpec* spec = weapon ? weapon->getSpec() : nullptr;
    if (spec && spec->weaponClass == RIFLE_CLASS && spec->accuracy_factor > ROOF_RIFLE_ACCURACY)
        return true;
    return randomUnit() < aiSpec->PREFER_ROOFS_PROBABILITY;
}

void FighterAi::stabIfInReach(Character* target) {
    bool jump = false;
    // The null test has to come before isInStabReach, which dereferences the target. That call
    // also sets jump, which picks between the two requests below.
    if (!target || character->isWounded() || !isInStabReach(target, this, jump))
        return;
    if (jump)
        control->setJump(true);
    else
        control->setStab(true);
}

Character* FighterAi::chooseEnemy(float sightRange) const {
    // Starting values for the three results of getSightFactor, which are then handed on to the
    // target search.
    float factor = 1.0f;
    bool vehiclesOnly = false;
    float turretCosine = -1.0f;
    character->getSightFactor(factor, vehiclesOnly, turretCosine);
    const Character* leader = teamInfo ? teamInfo->getLeader() : nullptr;
    // A soldier without a leader stands in as his own, so that the block and faction passed below
    // have a source. A soldier who leads gets no squad target, because the next comparison fails
    // for him.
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

// Looks only through the crates of the block the soldier stands in, so one just across the block's
// edge is not found however near it is.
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
    // A repairer from another faction does not rule the vehicle out.
    if (vehicle->hasRepairer() && vehicle->getRepairerFactionId() == ai->getCharacter()->getFactionId())
        return false;
    const std::vector<VehicleSlot>& slots = vehicle->getSlots();
    // The occupant decides only for a vehicle with exactly one slot; with any other number of
    // slots the driver test above has to be enough.
    return slots.size() != 1 || slots.front().occupant == nullptr;
}

bool isForeignMapVehicle(int32_t factionId, const Vehicle* vehicle) {
    return vehicle && !vehicle->isDynamic() && vehicle->getOwnerId() != factionId;
}

// The leader himself gets false, as does a soldier without a team or whose team has no leader.
bool isLeaderAUser(const FighterAi* ai) {
    const TeamInfo* team = ai->getTeamInfo();
    if (!team || ai->isSquadLeader() || !team->getLeader())
        return false;
    return ai->getGame()->getCharacterMachineId(team->getLeader());
}

// The target must not be null, as it is dereferenced at once. Jump is cleared first, so it is
// false whenever the result is false.
bool isInStabReach(const Character* target, const FighterAi* attacker, bool& jump) {
    jump = false;
    const Character* soldier = attacker->getCharacter();
    const Ogre::Vector3 offset = target->getPosition() - soldier->getPosition();
    if (std::fabs(offset.y) >= STAB_HEIGHT_LIMIT || lengthXZManhattan(offset) >= attacker->getAiSpec()->STAB_RANGE)
        return false;
    const Ogre::Vector3 towards = normalisedIfLong(offset);
    // A positive dot product means less than 90 degrees off the aim: with aim (0, 0, 1) an offset
    // of (1, 0, 1) passes and (1, 0, -1) does not. The aim is flattened so that looking up or down
    // does not matter.
    if (!(towards.dotProduct(groundPlaneDirection(soldier->getAimDirection())) > 0.0f))
        return false;
    jump = target->isHiddenInVehicle();
    return true;
}

// Compared as floats so that half of an odd capacity keeps its fraction: of 5, 2 grenades are too
// few and 3 are enough. A capacity of 0 gives false.
bool needsSupplies(const Character* character) {
    const Person* person = character ? character->getPerson() : nullptr;
    return person && float(person->getGrenadeAmount()) < 0.5f * float(person->getGrenadeCapacity());
}

int32_t pickReinforcementCall(const Character* soldier) {
    return pickAffordableCall(soldier, [](const CallSpec& call) { return call.bringsSoldiers(); });
}

int32_t pickStrikeCall(const Character* soldier) {
    return pickAffordableCall(soldier, [](const CallSpec& call) { return call.hasProjectileRound(); });
}

Ogre::AxisAlignedBox deployPickWindow(const Ogre::Vector3& position, const Ogre::AxisAlignedBox& area, float factor) {
    if (!area.isFinite())
        return area;
    const Ogre::Vector3& low = area.getMinimum();
    const Ogre::Vector3 size = area.getSize();
    auto window = [factor](float at, float minimum, float extent, float& from, float& to) {
        // The relative place of the position, held between 0 and 1 so that a position outside the
        // area counts as lying on its nearest edge. An area without extent gives 0 instead of a
        // division by 0.
        const float t = extent > 0.0f ? std::min(std::max((at - minimum) / extent, 0.0f), 1.0f) : 0.0f;
        // For an area from 0 to 100, position 20 and factor 0.5, t is 0.2 and the window runs from
        // 10 to 60, with the position again one fifth of the way along. A factor between 0 and 1
        // keeps the window inside the area.
        from = minimum + extent * t * (1.0f - factor);
        to = minimum + extent * (t * (1.0f - factor) + factor);
    };
    float minX = 0.0f, maxX = 0.0f, minZ = 0.0f, maxZ = 0.0f;
    window(position.x, low.x, size.x, minX, maxX);
    window(position.z, low.z, size.z, minZ, maxZ);
    return Ogre::AxisAlignedBox(minX, 0.0f, minZ, maxX, DEPLOY_AREA_HEIGHT, maxZ);
}

// Leads a moving target, turns the direction by the soldier's inaccuracy and places the point at
// the led ground distance. The error shifts x and z alone; the height comes from the target.
Ogre::Vector3 FighterAi::computeAimPoint(const Ogre::Vector3& target, float aimHeight,
                                         const Ogre::Vector3& targetVelocity) const {
    const Ogre::Vector3 own = character->getPosition();
    Ogre::Vector3 offset = target - own;
    const Weapon* weapon = character->getCurrentWeapon();
    if (lengthXZManhattan(targetVelocity) > LEAD_SPEED && weapon && weapon->getSpec()) {
        // A speed of 0 would lead to infinity.
        const float time = offset.length() / std::max(weapon->getSpec()->projectile_speed, MIN_PROJECTILE_SPEED);
        // A distance of 50 at speed 100 takes 0.5 s, so a velocity of 0.2 per step moves the aim
        // 0.5 * 0.2 * 60 = 6 ahead. Vertical movement is not led.
        offset.x += time * targetVelocity.x * PHYSICS_STEPS_PER_SECOND;
        offset.z += time * targetVelocity.z * PHYSICS_STEPS_PER_SECOND;
    }
    // Flattened before the spin below, which needs a horizontal direction: UNIT_Y is then at right
    // angles to it, and so is whatever side the spin produces.
    offset.y = 0.0f;
    const float range = offset.length();
    const Ogre::Vector3 along = range > 1e-8f ? offset / range : offset;
    // Full accuracy without penalty gives no error; 0.9 leaves 0.1 of a right angle, which is 9
    // degrees.
    const float error = Ogre::Math::HALF_PI * (1.0f - (getAccuracy() - accuracyPenalty * aiSpec->ACCURACY_PENALTY_RANGE));
    // Turned by exactly the error, to a random side.
    const Ogre::Quaternion spin(Ogre::Radian(randomUnit() * Ogre::Math::TWO_PI), along);
    const Ogre::Vector3 side = spin * Ogre::Vector3::UNIT_Y;
    const Ogre::Vector3 aimed = normalisedIfLong(Ogre::Quaternion(Ogre::Radian(error), side) * along);
    // How much of the turn survives flattening depends on the spin: about a vertical side the
    // whole error shows, about a horizontal one the turn goes up or down and is lost.
    const Ogre::Vector3 flat = groundPlaneDirection(aimed);
    return Ogre::Vector3(own.x + range * flat.x, target.y + 0.5f * aimHeight + AIM_RAISE, own.z + range * flat.z);
}

bool FighterAi::isSteadyForRocket() const {
    const Weapon* weapon = character->getCurrentWeapon();
    if (!weapon || !weapon->getSpec())
        return false;
    // Relates the present accuracy to the weapon's accuracy for stance 0: 0.6 against 0.8 gives
    // 0.75, which must exceed the required ratio.
    return character->getAccuracy() / weapon->getSpec()->getStanceAccuracy(0) >
           aiSpec->SHOOTING_ROCKET_ACCURACY_RATIO_REQUIREMENT;
}

void FighterAi::selectWeapon(bool primary) {
    const Weapon* wanted = primary ? character->getPrimaryWeapon() : character->getSecondaryWeapon();
    // Requests a change only when another weapon is wanted and none is pending, so that repeated
    // calls do not restart a change under way.
    if (wanted != character->getCurrentWeapon() && !character->isChangingWeapon() && !character->needsWeaponChange())
        control->selectPrimaryWeapon(primary);
}

// Builds a square around the midpoint between soldier and threat, gives up when it is too crowded,
// then tries random spots in the part towards the soldier until one is clear of obstacles and
// roads. The position is written only on success, with height 0.
bool FighterAi::findDeployPosition(float radius, const Ogre::Vector3& threat, Ogre::Vector3& position) {
    const Ogre::Vector3 own = character->getPosition();
    const float dx = threat.x - own.x;
    const float dz = threat.z - own.z;
    if (std::sqrt(dx * dx + dz * dz) < aiSpec->MINIMUM_DISTANCE_TO_CONSIDER_DEPLOYING_COVER)
        return false;
    deployObstacles.clear();
    game->getBlockGrid().getStaticObjectsNearBlock(character->getWorldBlock(), deployObstacles, true, false, false,
                                                   false);

    const float middleX = 0.5f * (own.x + threat.x);
    const float middleZ = 0.5f * (own.z + threat.z);
    // Half the larger offset, so that the square holds both ends: a soldier at x 0, z 0 and a
    // threat at x 20, z 10 give x from 0 to 20 and z from -5 to 15.
    const float half = std::max(0.5f * std::fabs(dx), 0.5f * std::fabs(dz));
    const Ogre::AxisAlignedBox area(middleX - half, 0.0f, middleZ - half, middleX + half, DEPLOY_AREA_HEIGHT,
                                    middleZ + half);
    // Filters the list in place: kept cannot get ahead of the entry being read, so nothing is
    // overwritten before it has been looked at.
    size_t kept = 0;
    for (StaticObject* object : deployObstacles) {
        if (object && object->collides() && area.contains(object->getPosition()))
            deployObstacles[kept++] = object;
    }
    deployObstacles.resize(kept);
    if (!(float(kept) / (half * half) < aiSpec->MAX_OBJECTS_PER_SQM_TO_CONSIDER_DEPLOYMENT))
        return false;

    // In the square of the example above, a factor of 0.5 gives x from 0 to 10 and z from -2.5 to
    // 7.5, the part around the soldier.
    const Ogre::AxisAlignedBox window = deployPickWindow(own, area, aiSpec->DEPLOYMENT_AREA_UTILIZATION_FACTOR);
    const Ogre::Vector3& low = window.getMinimum();
    const Ogre::Vector3& high = window.getMaximum();
    const float avoidRoads = aiSpec->DEPLOYMENT_ROAD_AVOIDANCE_DISTANCE;
    for (int32_t attempt = 0; attempt < aiSpec->DEPLOYMENT_MAX_POSITION_PICK_ATTEMPTS; ++attempt) {
        const float x = low.x + randomRange(0.0f, 1.0f) * (high.x - low.x);
        const float z = low.z + randomRange(0.0f, 1.0f) * (high.z - low.z);
        const Ogre::Vector3 spot(x, 0.0f, z);
        const Ogre::AxisAlignedBox candidate(x - radius, 0.0f, z - radius, x + radius, DEPLOY_CANDIDATE_HEIGHT,
                                             z + radius);
        const bool blocked = std::any_of(deployObstacles.begin(), deployObstacles.end(), [&](const StaticObject* o) {
            return overlapsCandidate(o->getWorldBox(), candidate);
        });
        if (blocked)
            continue;
        if (avoidRoads > 0.0f) {
            const RoadNetwork* roads = game->getBlockGrid().getRoadNetwork();
            // Without a road network the distance becomes -1, and a negative distance skips the
            // road test, so the spot is accepted.
            const float toRoad = roads ? roads->getDistanceToNearestConnection(spot) : -1.0f;
            if (toRoad >= 0.0f && toRoad < avoidRoads)
                continue;
        }
        position = spot;
        return true;
    }
    return false;
}

// Reports the mean position of the threatening grenades, not the nearest: two at x = 0 and x = 4
// give x = 2. The fuse time is the shortest among the time-triggered ones, or -1 when there are
// none. Neither output is written when the result is false.
bool FighterAi::findGrenadeThreat(float range, Ogre::Vector3& position, float& fuseTime) const {
    const Ogre::Vector3 own = character->getPosition();
    Ogre::Vector3 sum = Ogre::Vector3::ZERO;
    int32_t count = 0;
    bool timed = false;
    float shortest = -1.0f;
    for (const Grenade* grenade : game->getRegistry().getGrenades()) {
        const GrenadeSpec* spec = grenade ? grenade->getSpec() : nullptr;
        if (!spec || !grenade->isArmed() || spec->projectile.triggerKind == ProjectileSpec::TRIGGER_REMOTE ||
            !spec->can_be_detected_by_footmen)
            continue;
        const Ogre::Vector3 where = grenade->getPosition();
        if (!(lengthXZManhattan(where - own) < range))
            continue;
        sum += where;
        ++count;
        if (spec->projectile.triggerKind == ProjectileSpec::TRIGGER_TIME) {
            // The first timed grenade must replace the starting -1 outright, since min would
            // otherwise keep the -1.
            shortest = timed ? std::min(shortest, grenade->getLifetime()) : grenade->getLifetime();
            timed = true;
        }
    }
    if (count == 0)
        return false;
    position = sum / float(count);
    fuseTime = shortest;
    return true;
}

Character* FighterAi::findFellowToHelp() const {
    if (!teamInfo)
        return nullptr;
    const Ogre::Vector3 own = character->getPosition();
    // The list is a member reused between calls, so entries from the last call are removed first.
    fellows.clear();
    teamInfo->gatherNearbyCharacters(own, nullptr, &fellows, aiSpec->CHECK_NEED_FOR_HELP_RANGE);
    Character* nearest = nullptr;
    float best = 0.0f;
    for (Character* fellow : fellows) {
        if (fellow == character || !fellow->hasFiredRecently())
            continue;
        const float distance = lengthXZManhattan(fellow->getPosition() - own);
        // The test for no nearest yet lets the first one through, as best starts at 0. Of fellows
        // at 4, 9 and 6, the one at 4 is too near and the one at 6 is chosen.
        if (distance > HELP_MIN_DISTANCE && (!nearest || distance < best)) {
            nearest = fellow;
            best = distance;
        }
    }
    return nearest;
}

// In a squad led by a user the soldier looks only for an assigned vehicle, and the timer does not
// run meanwhile.
bool FighterAi::checkVehicleToEnter(float dt, float& timer, FighterAiStates::EnteringVehicle& entering) {
    if (isLeaderAUser(this))
        return FighterAiStates::findAssignedVehicle(this, entering);
    timer -= dt;
    if (timer >= 0.0f)
        return false;
    if (mayUseVehicles()) {
        Vehicle* vehicle = game->findVehicleForPerson(character->getPerson(), character->getPosition(),
                                                      character->getWorldBlock(), true, true,
                                                      &character->getVehicleTask());
        // On success the timer stays below 0, so the next call searches again at once; a fruitless
        // or forbidden search starts a new interval.
        if (vehicle) {
            entering.setVehicle(vehicle);
            return true;
        }
    }
    timer = aiSpec->CHECK_VEHICLES_WHILE_FIRE_OPEN_INTERVAL;
    return false;
}
