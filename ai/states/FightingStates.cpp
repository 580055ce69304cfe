/*
 * Runs a soldier's fight on foot as a tree of states. Fighting picks one way at a time (default
 * fighting, attacking a vehicle, shielding or deploying) and passes each enemy it gets from
 * FightingBase down to default fighting, vehicle fighting and shielding. Default and vehicle
 * fighting drive their weapons state by hand beside the active sub-state, so a soldier can aim and
 * move in the same update. Default fighting then chooses the movement by priority: explosions and
 * incoming fire, vehicles, contact with an enemy, and last the quiet time without one. The alarm
 * position held by the AI decides between contact and quiet when no enemy is targeted.
 */
#include "ai/states/FightingStates.h"

#include "ai/AiChecks.h"
#include "ai/FighterAi.h"
#include "ai/states/CoverStates.h"
#include "ai/states/MovingStates.h"
#include "ai/states/ShieldingStates.h"
#include "ai/states/VehicleStates.h"
#include "ai/states/WeaponStates.h"
#include "ai/steering/MoveTarget.h"
#include "ai/steering/Separation.h"
#include "config/CharacterAiSpec.h"
#include "config/CharacterSpec.h"
#include "core/MathUtil.h"
#include "core/RandomGenerator.h"
#include "core/geometry/Directions.h"
#include "definitions/ContentTables.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "factions/TeamInfo.h"
#include "game/facets/GameServices.h"
#include "items/Item.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterControl.h"
#include "soldiers/Person.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <algorithm>

namespace FighterAiStates {

namespace {

// A weapon with this many rounds or fewer is reloaded after the fight.
const int32_t RELOAD_AFTER_FIGHT_ROUNDS = 9;
// An enemy vehicle slower than this per physics step is a target for
// rockets.
const float HALTED_VEHICLE_SPEED = 0.5f;
// A shield is taken up only against an enemy nearer than this, and not in
// a squad that already knows this many cover positions.
const float SHIELD_ENEMY_RANGE = 40.0f;
const size_t SHIELD_MAX_POSITION_SLOTS = 80;
// A squad this big with nobody shielded gets a shield at once.
const size_t SHIELD_SQUAD_SIZE = 3;
// The fellows are counted from this many on.
const size_t SHIELD_MIN_FELLOWS = 5;
// Used when the deployed thing is not a vehicle with a known spec.
const float DEFAULT_DEPLOY_RADIUS = 2.0f;
const float DEPLOY_RADIUS_FACTOR = 1.5f;
// Only for this spawn class is the spawn index looked up among the vehicle specs.
const int32_t VEHICLE_INSTANCE_CLASS = 5;
// A leader with nobody else this near (|dx| + |dz|) is alone.
const float LONE_LEADER_RANGE = 20.0f;
const size_t LONE_LEADER_COMPANY = 2;
// A hurried member follows a new leader target this far from the last.
const float HURRY_TARGET_CHANGE = 1.0f;
// Combat farther than this (|dx| + |dz|) is a fight to join.
const float JOIN_FIGHT_MIN_DISTANCE = 15.0f;
// A goal this little above the water is in it.
const float ABOVE_WATER_MARGIN = 0.1f;
// Own soldiers this near the goal (|dx| + |dz|) crowd it.
const float SPREAD_COUNT_RANGE = 40.0f;
// The squad command channel on which members read their leader's move order and its target.
const int32_t LEADER_MOVE_CHANNEL = 0;

bool isAboveWater(const BlockGrid& grid, const Ogre::Vector3& point) {
    return point.y > grid.getWaterLevel(point) + ABOVE_WATER_MARGIN;
}

// Separation and move target belong to the AI, not to one state, so both ways of fighting clear
// them on leaving.
void resetSteering(FighterAi* ai) {
    ai->getSeparation()->reset();
    ai->getMoveTarget()->reset();
}

}  // namespace

// The default fighting gets a pointer back to this hub because it reports a shooter through the
// hub's setTarget, which updates the alarm position as well.
Fighting::Fighting(FighterAi* ai) : FightingBase(ai) {
    fightingDefault = createSubState<FightingDefault>(this);
    fightingAgainstVehicle = createSubState<FightingAgainstVehicle>();
    shielding = createSubState<Shielding>();
    deploying = createSubState<Deploying>();
}

void Fighting::setCoverExtraSubState(std::unique_ptr<State> state) {
    fightingDefault->getTakingCover()->setExtraSubState(std::move(state));
}

void Fighting::onEnter() {
    FightingBase::onEnter();
    const CharacterAiSpec& spec = *ai->getAiSpec();
    // The first waits are random parts of the full intervals, so soldiers who enter the fight
    // together don't all run these costly checks in the same update.
    reinforcementTimer = randomRange(0.0f, spec.CHECK_REINFORCEMENT_NEED_TIME);
    deployTimer = randomRange(0.0f, spec.DEPLOY_RECHECK_TIME);
}

void Fighting::onExit() {
    FightingBase::onExit();
    const Weapon* weapon = ai->getCharacter()->getCurrentWeapon();
    // A weapon without a magazine (-1) has nothing to reload.
    if (weapon && weapon->getMagazineCount() >= 0 && weapon->getMagazineCount() <= RELOAD_AFTER_FIGHT_ROUNDS)
        ai->getControl()->setReload(true);
}

void Fighting::setTarget(Character* soldier) {
    // The base goes first and settles the target, last target and alarm position. A null soldier
    // is passed on too, so the sub-states drop their enemy together with the hub. FightingBase
    // reaches this override from its update and from clearTarget.
    FightingBase::setTarget(soldier);
    fightingDefault->setTarget(soldier);
    fightingAgainstVehicle->setTarget(soldier);
    shielding->setTarget(soldier);
}

void Fighting::update(float dt) {
    FightingBase::update(dt);
    // During the reaction time neither the timers below nor a way of fighting runs. The base has
    // just counted the timer down, so the update in which it falls below zero already fights.
    if (reactionTimer >= 0.0f)
        return;
    deployTimer -= dt;
    reinforcementTimer -= dt;
    if (reinforcementTimer < 0.0f) {
        checkReinforcements();
        reinforcementTimer = ai->getAiSpec()->CHECK_REINFORCEMENT_NEED_TIME;
    }
    State* active = activeSubState();
    // Shielding and deploying run until they end by themselves. Asking chooseWay during them could
    // break them off halfway, for instance when the enemy is lost for a moment.
    if (active && (active == shielding || active == deploying)) {
        changeSubState(active, dt, false);
        return;
    }
    changeSubState(chooseWay(), dt, false);
}

// Compares both sides over the surrounding blocks and places a call towards one of them. The
// checks run from cheap to dear: the faction's idle time, a call to make, then the block scan.
void Fighting::checkReinforcements() {
    const CharacterAiSpec& spec = *ai->getAiSpec();
    Character* soldier = ai->getCharacter();
    const Faction* faction = soldier->getFaction();
    // The idle time belongs to the faction, so a recent call by one soldier holds back the others
    // of his faction as well.
    if (!faction || !(faction->getCallIdleTime() > spec.STRIKE_FREQUENCY_TIME))
        return;
    // A negative result means that there is no call to make.
    const int32_t call = pickReinforcementCall(soldier);
    WorldBlock* own = soldier->getWorldBlock();
    if (call < 0 || !own)
        return;
    int32_t column = 0;
    int32_t row = 0;
    own->getGridIndex(column, row);
    int32_t firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
    owner()->getBlockGrid().getBlockRange(column, row, firstColumn, firstRow, lastColumn, lastRow, 1);
    const size_t base = own->getCharacters().size();
    const int32_t factionId = soldier->getFactionId();
    WorldBlock* chosen = own;
    int32_t friends = 0;
    int32_t enemies = 0;
    // Both ends of the range are inclusive, and the soldier's own block is counted with its
    // neighbours.
    for (int32_t c = firstColumn; c <= lastColumn; ++c) {
        for (int32_t r = firstRow; r <= lastRow; ++r) {
            WorldBlock* block = owner()->getBlockGrid().getBlock(c, r);
            if (!block)
                continue;
            // The emptiest-looking block around is where the newcomers land.
            const size_t count =
                block->isActive() ? block->getCharacters().size() : block->getVirtualCharacters().size();
            if (count < base)
                chosen = block;
            friends += block->countSoldiers(SAME_FACTION, factionId, true, true);
            enemies += block->countSoldiers(OTHER_FACTION, factionId, true, true);
        }
    }
    // With a multiplier of 1.5 and 4 enemies the left side is 6, so 5 friends lead to a call and 6
    // do not. Without enemies it is 0 and no call is made.
    if (!(roundToNearest(float(enemies) * spec.FORCE_COMPARISON_MULTIPLIER_TO_CALL_REINFORCEMENTS) > friends))
        return;
    const Ogre::Vector3 position = soldier->getPosition();
    const Ogre::Vector3 spot = chosen->getRandomOpenPosition();
    // The direction is flat, so the called position keeps the soldier's own height.
    Ogre::Vector3 towards(spot.x - position.x, 0.0f, spot.z - position.z);
    const float distance = towards.length();
    // A spot right at the soldier has no direction. The zero vector then puts the call at his own
    // position instead of dividing by zero.
    towards = distance > 1e-8f ? towards / distance : Ogre::Vector3::ZERO;
    // The distance is capped but the direction kept: with a maximum of 50, a spot 120 away is
    // called 50 away, and one 30 away at its full distance.
    ai->getControl()->requestCall(true, call,
                                  position + towards * std::min(distance, spec.CALL_REINFORCEMENTS_MAX_DISTANCE));
}

// Tests the special ways in a fixed order and falls back to default fighting. All of them depend
// on the secondary weapon, so a soldier without an enemy, or with none of that weapon left, gets
// the default at once.
State* Fighting::chooseWay() {
    Character* soldier = ai->getCharacter();
    Character* enemy = target.get();
    if (!enemy)
        return fightingDefault;
    const Weapon* secondary = soldier->getSecondaryWeapon();
    const WeaponSpec* secondarySpec = secondary ? secondary->getSpec() : nullptr;
    const Person* person = soldier->getPerson();
    const int32_t amount = person ? person->getSecondaryWeaponAmount() : 0;
    if (!secondarySpec || amount <= 0)
        return fightingDefault;

    // An enemy in a vehicle rules out the shield. If the vehicle does not qualify as a target
    // here, the choice goes on with the deploy check.
    if (const Vehicle* vehicle = enemy->getVehicle()) {
        const VehicleSpec* vehicleSpec = vehicle->getSpec();
        if (vehicle->getVelocity().length() < HALTED_VEHICLE_SPEED && vehicleSpec &&
            (vehicleSpec->should_be_destroyed || vehicle->getOwnerId() == soldier->getFactionId()) &&
            secondarySpec->hasBlastResult())
            return fightingAgainstVehicle;
    } else if (secondary->hasShields() && shouldShield(enemy)) {
        return shielding;
    }

    // The timer is restarted only when the search for a spot fails. This keeps the search from
    // running again in each update while the ground offers no room.
    if (secondary->isDeployable() && deployTimer < 0.0f) {
        float radius = DEFAULT_DEPLOY_RADIUS;
        const VehicleSpec* cover = secondarySpec->spawnInstanceClass == VEHICLE_INSTANCE_CLASS
                                       ? owner()->getContent().getVehicleSpec(secondarySpec->spawnInstanceIndex)
                                       : nullptr;
        if (cover) {
            const Ogre::Vector3 half = cover->collisionBox.getHalfSize();
            // The longer horizontal half side counts, so the vehicle fits whichever way it is
            // turned. Half sizes of 1 and 2 give a radius of 3.
            radius = DEPLOY_RADIUS_FACTOR * std::max(half.x, half.z);
        }
        Ogre::Vector3 spot = soldier->getPosition();
        // The spot goes in as the soldier's own position and is used only when the search
        // succeeds. The deploying state must have its spot and aim point before it is returned,
        // since the caller switches to it straight away.
        if (ai->findDeployPosition(radius, enemy->getPosition(), spot)) {
            deploying->setDeploySpot(spot);
            deploying->setAimPoint(enemy->getPosition());
            return deploying;
        }
        deployTimer = ai->getAiSpec()->DEPLOY_RECHECK_TIME;
    }
    return fightingDefault;
}

// Decides in two steps: a squad without a shield bearer gets one at once, otherwise the share of
// shields among the fellows nearby decides.
bool Fighting::shouldShield(const Character* enemy) {
    const TeamInfo* team = ai->getTeamInfo();
    const Character* soldier = ai->getCharacter();
    const Ogre::Vector3 position = soldier->getPosition();
    // Only the distance on the ground counts. An enemy high above the soldier can still be near
    // enough.
    const Ogre::Vector3 offset = enemy->getPosition() - position;
    if (!team || team->getPositionSlots().size() >= SHIELD_MAX_POSITION_SLOTS ||
        !(Ogre::Vector2(offset.x, offset.z).length() < SHIELD_ENEMY_RANGE))
        return false;
    const std::vector<Character*>& members = team->getMembers();
    const auto usesShield = [](const Character* other) { return other && other->isUsingShield(); };
    // A squad that is smaller, or that already has a shield up, goes on to the count of fellows.
    if (members.size() >= SHIELD_SQUAD_SIZE && std::none_of(members.begin(), members.end(), usesShield))
        return true;
    const CharacterAiSpec& spec = *ai->getAiSpec();
    fellows.clear();
    team->gatherNearbyCharacters(position, nullptr, &fellows, spec.CHECK_FELLOWS_FOR_SHIELD_USE_RANGE);
    if (fellows.size() < SHIELD_MIN_FELLOWS)
        return false;
    const auto shielded = std::count_if(fellows.begin(), fellows.end(), usesShield);
    // The product is cut to a whole number. With 7 fellows and a share of 0.3 the limit is 2, so
    // none or one shielded still allows another and two do not. With a share of 0.1 the limit is 0
    // and the answer is no.
    return shielded < int32_t(float(fellows.size()) * spec.MAX_ACTIVE_SHIELDS_PER_FELLOWS);
}

// The extra state is not made here. It stays null until the owner hands one in through
// setExtraSubState.
FightingDefault::FightingDefault(FighterAi* ai, Fighting* fighting) : AiState<FighterAi>(ai), fighting(fighting) {
    takingCover = createSubState<TakingCover>();
    leavingCover = createSubState<LeavingCover>();
    weaponsRoot = createSubState<WeaponsRoot>();
    moving = createSubState<Moving>();
    moving->setSeparationRadius(ai->getAiSpec()->DEFAULT_FIGHTING_SEPARATION);
    takingCoverFromExplosion = createSubState<TakingCoverFromExplosion>();
    enteringVehicle = createSubState<EnteringVehicle>();
}

void FightingDefault::setTarget(Character* soldier) {
    // The weapons state needs the enemy as well, since it runs beside whatever the body is doing.
    weaponsRoot->setTarget(soldier);
    target = handleOf(soldier);
}

// Ownership moves to the sub-state list; the member only points at the state there.
void FightingDefault::setExtraSubState(std::unique_ptr<State> state) { extra = addSubState(std::move(state)); }

// Rolls the soldier's temper for this fight and prepares the movement. The rolls hold until the
// state is entered again, unless a setter changes them.
void FightingDefault::onEnter() {
    const CharacterAiSpec& spec = *ai->getAiSpec();
    moving->setPreferRoofs(ai->prefersRoofs());
    // A probability of 0.3 wins against about three rolls in ten, and one of 0 never wins. The
    // charge roll below works the same way.
    favorHelping = spec.FIGHTING_FAVOR_HELPING_PROBABILITY > randomRange(0.0f, 1.0f);
    charge = spec.WILLINGNESS_TO_CHARGE > randomRange(0.0f, 1.0f);
    ai->setRun(false);
    // Zero lets the first quiet update decide at once instead of waiting out an interval.
    needHelpTimer = 0.0f;
    vehicleCheckTimer = randomRange(0.0f, spec.CHECK_VEHICLES_WHILE_FIRE_OPEN_INTERVAL);
    takingCover->setCoverTimeLimit(randomRange(spec.USING_COVER_MIN_TIME, spec.USING_COVER_MAX_TIME));
    // The weapons state is not switched to with changeSubState, so its enter, update and exit
    // calls have to be made by hand here, in update and in onExit.
    weaponsRoot->callEnter();
    sayOpeningPhrase();
    const Character* soldier = ai->getCharacter();
    // Close combat runs right up to the enemy.
    const bool melee = soldier->hasMeleeWeaponInHand() || soldier->hasEmptyHands();
    moving->setRun(melee);
    moving->setArrivalDistance(melee ? spec.FIGHTING_MELEE_MOVE_RADIUS : spec.FIGHTING_REGULAR_MOVE_RADIUS);
    lastHurryTarget = Ogre::Vector3::ZERO;
}

// Alone means both that the squad has no members and that fewer than two soldiers were gathered
// nearby. Soldiers of other squads at his side therefore also end it.
bool FightingDefault::isLoneLeader() {
    const TeamInfo* team = ai->getTeamInfo();
    if (!team || !team->getMembers().empty())
        return false;
    nearby.clear();
    team->gatherNearbyCharacters(ai->getCharacter()->getPosition(), nullptr, &nearby, LONE_LEADER_RANGE);
    return nearby.size() < LONE_LEADER_COMPANY;
}

bool FightingDefault::sayTaggedPhrase(const std::string& prefix, const std::vector<std::string>& tags, bool alert) {
    CharacterSpec* spec = ai->getCharacter()->getCharacterSpec();
    if (!spec)
        return false;
    for (const std::string& tag : tags) {
        // The prefix "enemy seen, vehicle tag = " and a tag "tank" give the key "enemy seen,
        // vehicle tag = tank". The order of the tags sets the priority.
        const std::string key = prefix + tag;
        // The random text only shows whether there is a line for the key. It is the key, not this
        // text, that goes to the control.
        if (!spec->texts.getRandom(key).empty()) {
            ai->getControl()->sayPhrase(key, alert, -1);
            return true;
        }
    }
    return false;
}

// Picks one phrase from three facts: whether the soldier leads, whether he can choose an enemy
// now, and whether the team already has a combat report. Members speak only without a report,
// while a leader who sees an enemy speaks in either case.
void FightingDefault::sayOpeningPhrase() {
    const Character* soldier = ai->getCharacter();
    const TeamInfo* team = ai->getTeamInfo();
    CharacterControl* control = ai->getControl();
    const bool reported = team && team->getStatusFlag();
    const float range = ai->getAiSpec()->LEADER_SIGHT_RANGE * owner()->getDaylightFactor();
    if (ai->isSquadLeader()) {
        const bool lone = isLoneLeader();
        if (ai->chooseEnemy(range)) {
            control->sayPhrase(lone ? "Lone leader, open fire" : "Open fire", true, -1);
        } else if (reported && team->getCombatEventFaction() != soldier->getFactionId()) {
            // The value of the combat event serves as a weapon index here, so the phrase can name
            // the kind of weapon heard.
            const WeaponSpec* weapon = owner()->getContent().getWeaponSpec(team->getCombatEventValue());
            if (weapon && sayTaggedPhrase("fire opened, weapon tag = ", weapon->tagNames, false))
                return;
            if (lone)
                control->sayPhrase("Lone leader, enemy not seen, area alerted", true, -1);
            else
                control->sayPhrase("enemy not seen, area alerted", false, -1);
        } else if (!reported) {
            control->sayPhrase(lone ? "Lone leader, enemy not seen, taking suppressed fire"
                                    : "leader, enemy not seen, taking suppressed fire",
                               true, -1);
        }
        return;
    }
    if (reported)
        return;
    const Character* enemy = ai->chooseEnemy(range);
    if (!enemy) {
        control->sayPhrase("enemy not seen, taking suppressed fire", true, -1);
        return;
    }
    const Vehicle* vehicle = enemy->getVehicle();
    // The vehicle phrase replaces the plain one only when the soldier has a line for one of its
    // tags.
    if (vehicle && vehicle->getSpec() && sayTaggedPhrase("enemy seen, vehicle tag = ", vehicle->getSpec()->tagNames, true))
        return;
    control->sayPhrase("enemy seen", true, -1);
}

// Weapons come first, so they also run in the updates that return early below. After that the
// first movement that applies is taken and the rest are skipped.
void FightingDefault::update(float dt) {
    weaponsRoot->callUpdate(dt);
    const CharacterAiSpec& spec = *ai->getAiSpec();
    Character* soldier = ai->getCharacter();
    const TeamInfo* team = ai->getTeamInfo();
    const Character* leader = team ? team->getLeader() : nullptr;
    // The order counts as urgent only while the leader both holds the command and is cooling down
    // from it. A leader does not hurry after himself.
    const bool hurry = leader && leader != soldier && leader->isSquadCommandPressed(LEADER_MOVE_CHANNEL) &&
                       leader->isSquadOrderCoolingDown();
    const bool melee = soldier->hasMeleeWeaponInHand() || soldier->hasEmptyHands();

    // A hurried or charging soldier skips the checks for grenades and incoming fire, so nothing
    // there turns him from his way.
    if (hurry || charge) {
        moving->setSeparationRadius(spec.BOOSTED_FIGHTING_SEPARATION);
    } else {
        moving->setSeparationRadius(spec.DEFAULT_FIGHTING_SEPARATION);
        Ogre::Vector3 danger;
        float fuse = -1.0f;
        // The search fills in the place and the fuse, and both are handed to the cover state
        // before the switch.
        if (ai->findGrenadeThreat(spec.GRENADE_MONITOR_RANGE * owner()->getDaylightFactor(), danger, fuse)) {
            takingCoverFromExplosion->setExplosionPosition(danger);
            takingCoverFromExplosion->setDiveCountdown(fuse);
            changeSubState(takingCoverFromExplosion, dt, false);
            return;
        }
        Character* shooter = nullptr;
        // Someone in close combat ignores incoming fire, but the grenade check above still holds
        // for him.
        if (!melee && ai->findIncomingFire(danger, &shooter)) {
            takingCoverFromExplosion->setExplosionPosition(danger);
            // There is no fuse to count down here, and the value left from an earlier grenade must
            // not remain.
            takingCoverFromExplosion->setDiveCountdown(-1.0f);
            changeSubState(takingCoverFromExplosion, dt, false);
            // The shooter becomes the last enemy and his position the alarm
            // position, not the enemy fought now.
            if (shooter && !target.get()) {
                // The two calls work as a pair. The first stores the shooter as last target, and
                // the second, coming from a held target, moves the alarm position to him while he
                // lives. Without the second he would stay the current enemy.
                fighting->setTarget(shooter);
                fighting->setTarget(nullptr);
            }
            return;
        }
    }

    // Boarding goes on only while the vehicle stays usable and the soldier makes headway. The
    // order matters: the stall check is asked only when boarding is active and the vehicle is
    // usable. When one test fails, the choice goes on below.
    if (activeSubState() == enteringVehicle && isVehicleStillUsable(enteringVehicle->getVehicle(), ai) &&
        !enteringVehicle->giveUpIfStalled()) {
        changeSubState(enteringVehicle, dt, false);
        return;
    }
    if (ai->checkVehicleToEnter(dt, vehicleCheckTimer, *enteringVehicle)) {
        changeSubState(enteringVehicle, dt, false);
        return;
    }
    // An alarm position alone is enough for contact, so a soldier who loses sight of a living
    // enemy keeps fighting towards the last known place.
    if (target.get() || ai->hasAlarmPosition())
        updateContact(dt, melee, hurry);
    else
        updateQuiet(dt);
}

// Keeps the body in a cycle of taking cover, leaving it and taking it again, unless close combat,
// a charge or the leader's order sends it moving.
void FightingDefault::updateContact(float dt, bool melee, bool hurry) {
    // Once contact ends, the first quiet update decides without delay.
    needHelpTimer = 0.0f;
    State* active = activeSubState();
    // These three movements may carry on. After anything else, such as a dive from a grenade or no
    // sub-state at all, the soldier starts by taking cover.
    State* next = active == takingCover || active == leavingCover || active == moving ? active : takingCover;
    if (melee || charge) {
        if (ai->hasAlarmPosition()) {
            moving->setTarget(ai->getAlarmPosition());
            next = moving;
        }
    } else if (hurry) {
        // Team and leader need no null check, because hurry is true only when both exist.
        const Ogre::Vector3& ordered = ai->getTeamInfo()->getLeader()->getSquadCommandTarget(LEADER_MOVE_CHANNEL);
        // With the last order at x = 10, a new one at 10.5 is ignored and one at 12 is followed.
        // This way a slightly shifting order does not pull the soldier out of cover again and
        // again.
        if (ordered.distance(lastHurryTarget) >= HURRY_TARGET_CHANGE) {
            lastHurryTarget = ordered;
            moving->setTarget(ordered);
            next = moving;
        }
    }
    // When no sub-state is active after this call, the chosen one is over, and the next step of
    // the cycle is started in the same update. A finished move needs no step here, since the next
    // update begins with cover.
    changeSubState(next, dt, false);
    if (activeSubState())
        return;
    if (next == takingCover) {
        changeSubState(leavingCover, dt, false);
    } else if (next == leavingCover) {
        const Person* person = ai->getCharacter()->getPerson();
        // A defender who has left cover and sees nobody goes to look at the alarm position. Others
        // return to cover.
        if (person && person->getOrderClass() == Person::DEFEND_ORDER_CLASS && !target.get() && ai->hasAlarmPosition()) {
            moving->setTarget(ai->getAlarmPosition());
            changeSubState(moving, dt, false);
        } else {
            changeSubState(takingCover, dt, false);
        }
    }
}

// Chooses between moving and the owner's extra state at intervals, and continues the current one
// in between.
void FightingDefault::updateQuiet(float dt) {
    State* active = activeSubState();
    // Whatever else was active during contact gives way to the extra state. A move already begun
    // may go on.
    State* next = active == extra || active == moving ? active : extra;
    needHelpTimer -= dt;
    if (needHelpTimer >= 0.0f) {
        changeSubState(next, dt, false);
        return;
    }
    const TeamInfo* team = ai->getTeamInfo();
    const Character* leader = team ? team->getLeader() : nullptr;
    if (ai->isSquadLeader()) {
        Ogre::Vector3 goal;
        if (next == moving) {
            // Already on the way.
        } else if (favorHelping && findFightToJoin(goal)) {
            // The spread applies to attack orders alone. With other orders the leader heads for
            // the goal itself.
            const Person* person = ai->getCharacter()->getPerson();
            if (person && person->getOrderClass() == Person::ATTACK_ORDER_CLASS)
                spreadGoal(goal);
            moving->setTarget(goal);
            next = moving;
        } else {
            next = extra;
        }
    } else if (!leader) {
        next = extra;
    } else if (leader->isSquadCommandPressed(LEADER_MOVE_CHANNEL)) {
        // Remembering the order here matters when contact begins: updateContact then sees the same
        // target as already followed and does not send the soldier there again.
        lastHurryTarget = leader->getSquadCommandTarget(LEADER_MOVE_CHANNEL);
        moving->setTarget(lastHurryTarget);
        next = moving;
    } else if (leader->hasFiredRecently()) {
        const Ogre::Vector3& fired = leader->getLastFireTarget();
        // A shot that ended in the water gives no place to walk to, so the member goes to his
        // leader instead.
        moving->setTarget(isAboveWater(owner()->getBlockGrid(), fired) ? fired : leader->getPosition());
        next = moving;
    } else {
        next = extra;
    }
    needHelpTimer = ai->getAiSpec()->CHECK_NEED_HELP_TIME;
    changeSubState(next, dt, false);
}

// Tries a combat event of another faction first and a fellow's last fire target second. Places in
// the water are refused in both cases, and without a result the goal is left unset.
bool FightingDefault::findFightToJoin(Ogre::Vector3& goal) {
    const Character* soldier = ai->getCharacter();
    Ogre::Vector3 combat;
    if (owner()->getBlockGrid().findCombatEventInRing(soldier->getPosition(), combat, JOIN_FIGHT_MIN_DISTANCE,
                                                      OTHER_FACTION, soldier->getFactionId(), 0.0f) &&
        isAboveWater(owner()->getBlockGrid(), combat)) {
        // For a defender the fight also becomes the alarm position, so his next update takes the
        // contact path while that position stands.
        const Person* person = soldier->getPerson();
        if (person && person->getOrderClass() == Person::DEFEND_ORDER_CLASS)
            ai->setAlarmPosition(combat);
        goal = combat;
        return true;
    }
    const Character* fellow = ai->findFellowToHelp();
    if (fellow && isAboveWater(owner()->getBlockGrid(), fellow->getLastFireTarget())) {
        goal = fellow->getLastFireTarget();
        return true;
    }
    return false;
}

void FightingDefault::spreadGoal(Ogre::Vector3& goal) {
    const CharacterAiSpec& spec = *ai->getAiSpec();
    const TeamInfo* team = ai->getTeamInfo();
    // A limit of 0 or less (from content) spreads nothing rather than
    // dividing by zero.
    if (!team || spec.FIGHTING_APPROACH_ALARM_MAX_SOLDIERS <= 0)
        return;
    // The shift runs across the line of approach, so it moves soldiers sideways and not nearer to
    // the goal or farther from it.
    const Ogre::Vector3 side = perpendicularXZ(groundPlaneDirection(goal - ai->getCharacter()->getPosition()));
    nearby.clear();
    team->gatherNearbyCharacters(goal, nullptr, &nearby, SPREAD_COUNT_RANGE);
    // Whole division: with a limit of 4, 3 soldiers give 0 and leave the goal alone, while 9 give
    // 2. At a spread range of 5 the goal then shifts by up to 10 to either side.
    const int32_t crowds = int32_t(nearby.size()) / spec.FIGHTING_APPROACH_ALARM_MAX_SOLDIERS;
    goal += side * float(crowds) * spec.FIGHTING_APPROACH_ALARM_SPREAD_MAX_RANGE * randomRange(-1.0f, 1.0f);
}

void FightingDefault::onExit() {
    weaponsRoot->callExit();
    // Crouching and running are wishes kept by the AI. They would outlast this state if they were
    // not taken back here.
    ai->setWantsCrouch(false);
    ai->setRun(false);
    resetSteering(ai);
    target.release();
}

// Separation and arrival distance are set once, as nothing in this state changes them later.
FightingAgainstVehicle::FightingAgainstVehicle(FighterAi* ai) : AiState<FighterAi>(ai) {
    weaponsRoot = createSubState<WeaponsRootAgainstVehicle>();
    moving = createSubState<Moving>();
    moving->setSeparationRadius(ai->getAiSpec()->FIGHTING_AGAINST_VEHICLE_SEPARATION);
    moving->setArrivalDistance(ai->getAiSpec()->FIGHTING_AGAINST_VEHICLE_MOVE_RADIUS);
}

void FightingAgainstVehicle::setTarget(Character* soldier) {
    weaponsRoot->setTarget(soldier);
    // Held as a handle and not as a plain pointer, so an enemy who goes away between updates reads
    // as null.
    target = handleOf(soldier);
}

void FightingAgainstVehicle::onEnter() {
    moving->setPreferRoofs(false);
    ai->setRun(false);
    weaponsRoot->callEnter();
}

// Weapons run even when there is nowhere to go. Movement needs an enemy or an alarm position.
void FightingAgainstVehicle::update(float dt) {
    weaponsRoot->callUpdate(dt);
    const Character* enemy = target.get();
    if (!enemy && !ai->hasAlarmPosition())
        return;
    Ogre::Vector3 point = ai->getAlarmPosition();
    // The vehicle's own position replaces the alarm position while the enemy sits in it. It is
    // read again in each update, so the soldier follows if the vehicle rolls on.
    if (const Vehicle* vehicle = enemy ? enemy->getVehicle() : nullptr)
        point = vehicle->getPosition();
    moving->setTarget(point);
    changeSubState(moving, dt, false);
}

void FightingAgainstVehicle::onExit() {
    // Pairs with the callEnter made by hand in onEnter.
    weaponsRoot->callExit();
    ai->setWantsCrouch(false);
    ai->setRun(false);
    resetSteering(ai);
    target.release();
}

}  // namespace FighterAiStates
