/*
 * Carries a soldier through his dealings with vehicles: walking to a free seat and boarding,
 * fighting or idling in it, and guarding a vehicle. Parent states make their children with
 * createSubState and hand the chosen one the step time through changeSubState. Boarding and
 * leaving are both asked for with setWantsJump, which EnteringVehicle and SupportingInVehicle
 * clear again on exit. Enemies are passed down from FightingInVehicle to both weapon roots, and
 * the gunner root turns them into turret orders on the vehicle's controller.
 */
#include "ai/states/VehicleStates.h"

#include "ai/AiChecks.h"
#include "ai/FighterAi.h"
#include "ai/states/DrivingStates.h"
#include "ai/states/Idling.h"
#include "ai/states/WeaponStates.h"
#include "ai/steering/MoveTarget.h"
#include "config/CharacterAiSpec.h"
#include "core/MathUtil.h"
#include "core/RandomGenerator.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/GovernArea.h"
#include "factions/TeamInfo.h"
#include "game/facets/GameServices.h"
#include "items/Vehicle.h"
#include "items/VehicleController.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterControl.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <limits>

namespace {

// Nearer than this the soldier may touch the vehicle he boards from outside.
const float TOUCH_DISTANCE = 3.0f;
// Measured on the ground plane to the current move target.
const float JUMP_IN_DISTANCE = 1.0f;
// Cosine between the way to the entry point and the seat's exit direction. Below -0.25 they are
// more than about 104 degrees apart: the soldier walks in against the way out.
const float FROM_OUTSIDE_DOT = -0.25f;
// A boarding soldier who gets no nearer to his vehicle by this much within
// this time is stalled.
const float BOARDING_PROGRESS = 1.0f;
const float BOARDING_PATIENCE = 10.0f;
// Drawn once per step, not per second, so about one step in a hundred passes.
const float LEAVE_UNDER_FIRE_CHANCE = 0.01f;
// The squad command channel that a gunner without an enemy of his own obeys.
const int32_t GUNNER_CHANNEL = 1;
const float GUNNER_BLAST_AIM_RAISE = 0.3f;
const float GUNNER_AIM_RAISE = 0.1f;

// A gunner seat without a driver seat. No vehicle, or one without a spec, does not count.
bool isStationaryGun(const Vehicle* vehicle) {
    const VehicleSpec* spec = vehicle ? vehicle->getSpec() : nullptr;
    return spec && spec->hasGunnerSlot && !spec->hasDriverSlot;
}

// The seat the soldier sits in, or none.
const VehicleSlot* occupiedSeatOf(const Character* soldier) {
    // Starts at -1 so that an index left unset is refused below.
    int32_t seat = -1;
    const Vehicle* vehicle = soldier->getVehicle(&seat);
    if (!vehicle || seat < 0 || size_t(seat) >= vehicle->getSlots().size())
        return nullptr;
    // Points into the vehicle's own slot list: use it within the step, don't store it.
    return &vehicle->getSlots()[size_t(seat)];
}

}  // namespace

namespace FighterAiStates {

EnteringVehicle::EnteringVehicle(FighterAi* ai) : Moving(ai) {
    // Seeks the seat rather than arriving near it.
    announce = false;
    arrivalDistance = 0.0f;
    run = true;
}

// Time lost on an earlier try does not count against this one.
void EnteringVehicle::onEnter() {
    Moving::onEnter();
    resetProgress();
}

void EnteringVehicle::setVehicle(Vehicle* value) {
    if (value != vehicle)
        resetProgress();
    vehicle = value;
}

void EnteringVehicle::resetProgress() {
    // The largest float makes the first measured distance count as progress, whatever it is.
    closestDistance = std::numeric_limits<float>::max();
    stallTimer = BOARDING_PATIENCE;
}

bool EnteringVehicle::giveUpIfStalled() {
    if (!isStalled())
        return false;
    ai->log("can't get to the vehicle, give it up");
    ai->banVehicles();
    // Once per stall: a soldier sent back to the vehicle starts afresh.
    resetProgress();
    return true;
}

// The base moves first, towards the target set in the step before; the rest picks the seat and
// target for the next one. Seats are looked at anew each step, as others may have taken them
// meanwhile.
void EnteringVehicle::update(float dt) {
    Moving::update(dt);
    Character* soldier = ai->getCharacter();
    const Ogre::Vector3 position = soldier->getPosition();
    bool fromOutside = false;
    if (vehicle) {
        const float approach = distanceXZ(position, vehicle->getPosition());
        // Gains count only when larger than BOARDING_PROGRESS: with a closest distance of 10,
        // reaching 9.5 leaves the timer running, while 8.9 is stored and restarts it. Shuffling on
        // the spot therefore still ends in a stall.
        if (approach < closestDistance - BOARDING_PROGRESS) {
            closestDistance = approach;
            stallTimer = BOARDING_PATIENCE;
        } else {
            stallTimer -= dt;
        }
        ai->setAvoidVehicles(true);
        // Squad members spread over the free seats in their squad's order.
        const TeamInfo* team = ai->getTeamInfo();
        int32_t k = team ? team->findMemberIndex(soldier) : -1;
        if (team && k > 0) {
            const std::vector<Character*>& members = team->getMembers();
            for (int32_t i = 0; i < k && size_t(i) < members.size(); ++i)
                if (members[size_t(i)] && members[size_t(i)]->getVehicle() == vehicle)
                    --k;
        }
        int32_t free = 0;
        int32_t seat = -1;
        const std::vector<VehicleSlot>& slots = vehicle->getSlots();
        // Passes over k free seats and takes the next. With seat 0 taken, seats 1 to 3 free and k
        // = 1, seat 1 raises free to 1 and seat 2 is chosen; k of 0 or -1 takes the first free
        // one. With too few free seats, seat stays -1 and he heads for the vehicle itself.
        for (size_t i = 0; i < slots.size() && seat < 0; ++i) {
            if (slots[i].occupant)
                continue;
            if (free >= k)
                seat = int32_t(i);
            ++free;
        }
        if (seat >= 0) {
            // The entry point lies one unit out from the seat, along its exit direction flattened
            // to the ground.
            Ogre::Vector3 exit = vehicle->getSlotExitDirection(seat);
            exit.y = 0.0f;
            exit.normalise();
            const Ogre::Vector3 entry = vehicle->getSlotPosition(seat) + exit;
            Ogre::Vector3 toEntry(entry.x - position.x, 0.0f, entry.z - position.z);
            toEntry.normalise();
            // If exit points along +x, a soldier standing further out walks along -x: the product
            // is -1 and he is outside. From the opposite side it is +1, with the vehicle in his
            // way.
            fromOutside = toEntry.dotProduct(exit) < FROM_OUTSIDE_DOT;
            setTarget(entry);
        } else {
            setTarget(vehicle->getPosition());
        }
    }
    const float distance = distanceXZ(position, ai->getMoveTarget()->getTarget());
    // Avoidance would hold him off the vehicle he has to touch, so it is lifted for the last
    // stretch. Coming from the other side he must still walk round, and it stays on.
    if (fromOutside && distance < TOUCH_DISTANCE)
        ai->setAvoidVehicles(false);
    if (distance < JUMP_IN_DISTANCE) {
        ai->log("entering vehicle, jump in");
        ai->setWantsJump(true);
    }
}

// A jump still wanted after boarding would read as a wish to get out again, and avoidance may have
// been lifted near the seat.
void EnteringVehicle::onExit() {
    Moving::onExit();
    ai->setWantsJump(false);
    ai->setAvoidVehicles(true);
}

IdlingInVehicle::IdlingInVehicle(FighterAi* ai) : AiState<FighterAi>(ai) {}

SupportingInVehicle::SupportingInVehicle(FighterAi* ai) : AiState<FighterAi>(ai) {
    fighting = createSubState<FightingInVehicle>();
    idling = createSubState<IdlingInVehicle>();
}

// The child is picked once, on entry: idling in a hiding seat that is not the gunner's, fighting
// otherwise, also when no seat is found.
void SupportingInVehicle::onEnter() {
    ai->getMoveTarget()->reset();
    const VehicleSlot* seat = occupiedSeatOf(ai->getCharacter());
    chosen = seat && seat->hiding && seat->type != VehicleSlot::GUNNER ? static_cast<State*>(idling) : fighting;
}

// The child runs first, then the reasons to leave are tested in order. The dismounted squad must
// come before the leader's absence: there only a passenger jumps, while a gunner keeps his seat
// even though the leader may be outside.
void SupportingInVehicle::update(float dt) {
    if (chosen)
        changeSubState(chosen, dt, false);
    Character* soldier = ai->getCharacter();
    const TeamInfo* team = ai->getTeamInfo();
    const Character* leader = team ? team->getLeader() : nullptr;
    if (!leader) {
        ai->log("supporting in vehicle, no leader, jump");
        ai->setWantsJump(true);
    } else if (leader == soldier) {
        ai->log("supporting in vehicle but i'm now a leader, jump");
        ai->setWantsJump(true);
    } else if (leader->isSquadDismounted()) {
        const VehicleSlot* seat = occupiedSeatOf(soldier);
        if (seat && seat->type == VehicleSlot::PASSENGER) {
            ai->log("squad split and passenger, jump");
            ai->setWantsJump(true);
        }
    } else if (!soldier->getVehicle() || leader->getVehicle() != soldier->getVehicle()) {
        ai->log("no squad split and leader no longer in this vehicle, jump");
        ai->setWantsJump(true);
    }
}

void SupportingInVehicle::onExit() {
    ai->setWantsJump(false);
}

FightingInVehicle::FightingInVehicle(FighterAi* ai) : FightingBase(ai) {
    weaponsRoot = createSubState<WeaponsRoot>();
    gunnerWeaponsRoot = createSubState<GunnerWeaponsRoot>();
}

// A soldier with a gunner weapon works the turrets, another uses his own weapons. The choice holds
// until the state is entered again.
void FightingInVehicle::onEnter() {
    FightingBase::onEnter();
    chosen = ai->getCharacter()->getGunnerWeapon() ? static_cast<State*>(gunnerWeaponsRoot) : weaponsRoot;
    noEnemiesTimer = ai->getAiSpec()->STATIONARY_WEAPON_CONSIDER_LEAVE_AFTER_NO_ENEMIES_TIME;
}

// Both roots are told, whichever is chosen, so the enemy is known even before one of them is
// entered. Losing him does not restart the leave timer.
void FightingInVehicle::setTarget(Character* soldier) {
    FightingBase::setTarget(soldier);
    gunnerWeaponsRoot->setTarget(soldier);
    weaponsRoot->setTarget(soldier);
    if (soldier) {
        noEnemiesTimer = ai->getAiSpec()->STATIONARY_WEAPON_CONSIDER_LEAVE_AFTER_NO_ENEMIES_TIME;
        ai->log("seeing an enemy");
    }
}

// Decides first whether to abandon a stationary gun, then fights. The leave tests concern only a
// soldier who leads his squad, has no leader, or whose leader has no machine id. A decision to
// leave returns at once, so no weapon child runs in that step.
void FightingInVehicle::update(float dt) {
    Character* soldier = ai->getCharacter();
    Vehicle* vehicle = soldier->getVehicle();
    const TeamInfo* team = ai->getTeamInfo();
    const Character* leader = team ? team->getLeader() : nullptr;
    if (isStationaryGun(vehicle) &&
        (ai->isSquadLeader() || !leader || !owner()->getCharacterMachineId(leader))) {
        noEnemiesTimer -= dt;
        Person* person = soldier->getPerson();
        // Under an attack order the timer running out is enough to leave. With another order, or
        // no person, the gun's position is judged first.
        if (person && person->getOrderClass() == Person::ATTACK_ORDER_CLASS) {
            if (noEnemiesTimer < 0.0f) {
                ai->log("no enemies timer below 0");
                ai->setWantsJump(true);
                return;
            }
        } else if (noEnemiesTimer < 0.0f) {
            if (!owner()->evaluateGunnerVehicle(person, soldier->getPosition(), soldier->getWorldBlock(), vehicle,
                                                false, nullptr)) {
                ai->log("not pointed to a bright direction, leaving");
                ai->setWantsJump(true);
                return;
            }
            ai->log("D, still ok weapon, gonna stay here");
            // A gun still worth holding earns another full interval; without this the judgement
            // would be repeated every step.
            noEnemiesTimer = ai->getAiSpec()->STATIONARY_WEAPON_CONSIDER_LEAVE_AFTER_NO_ENEMIES_TIME;
        }
        // The random draw stands before the search for incoming fire, so the search runs rarely.
        // He leaves only when fire is found and turret 0 cannot be turned on it.
        if (team && team->getStatusFlag() && lastTarget.isEmpty() &&
            randomRange(0.0f, 1.0f) < LEAVE_UNDER_FIRE_CHANCE) {
            Ogre::Vector3 fire = Ogre::Vector3::ZERO;
            if (ai->findIncomingFire(fire) && !vehicle->canTurretAimAt(0, fire)) {
                ai->log("being shot at, but can't point this weapon to target");
                ai->setWantsJump(true);
                return;
            }
        }
    }
    FightingBase::update(dt);
    // Weapons stay idle until the reaction timer has run below zero.
    if (reactionTimer < 0.0f && chosen)
        changeSubState(chosen, dt, false);
}

GunnerWeaponsRoot::GunnerWeaponsRoot(FighterAi* ai) : AiState<FighterAi>(ai) {}

void GunnerWeaponsRoot::setTarget(Character* soldier) {
    target = handleOf(soldier);
    if (soldier)
        keptTarget = target;
    else if (!isAlive(keptTarget))
        keptTarget.release();
}

void GunnerWeaponsRoot::onEnter() {
    aimTimer = 0.0f;
}

// With an enemy, the seat's turrets are aimed every step. Without one they follow the leader's
// command or go to rest, renewed once per aim interval.
void GunnerWeaponsRoot::update(float dt) {
    VehicleController* controller = ai->getVehicleController();
    const VehicleSlot* seat = occupiedSeatOf(ai->getCharacter());
    if (!controller || !seat)
        return;
    Character* soldier = ai->getCharacter();
    const Vehicle* vehicle = soldier->getVehicle();
    if (const Character* enemy = target.get()) {
        // Lets the turrets get their idle order in the first step after the enemy is lost, not
        // after what is left of an old interval.
        aimTimer = 0.0f;
        // Other people's vehicles that need not be destroyed are only aimed at.
        const Vehicle* enemyVehicle = enemy->getVehicle();
        const VehicleSpec* enemySpec = enemyVehicle ? enemyVehicle->getSpec() : nullptr;
        // An enemy on foot is fired at, and so is one sitting in a vehicle that belongs to the
        // soldier's own faction.
        const uint32_t mode = enemySpec && !enemySpec->should_be_destroyed &&
                                      enemyVehicle->getOwnerId() != soldier->getFactionId()
                                  ? TurretControl::AIM
                                  : TurretControl::AIM_AND_FIRE;
        const Ogre::Vector3 feet = enemy->getPosition();
        for (int32_t turret : seat->turrets) {
            Ogre::Vector3 point = feet;
            // Blast weapons aim at the ground by the feet, raised by 0.3 only when the feet are
            // above the muzzle. Others aim at the body: for a height of 1.8, 0.9 + 0.1 = 1.0 above
            // the feet. A turret without a weapon points at the feet.
            if (const Weapon* weapon = vehicle->getTurretWeapon(turret)) {
                if (weapon->getSpec() && weapon->getSpec()->hasBlastResult())
                    point.y = feet.y > weapon->getMuzzlePosition().y ? feet.y + GUNNER_BLAST_AIM_RAISE : feet.y;
                else
                    point.y = feet.y + 0.5f * enemy->getCurrentHeight() + GUNNER_AIM_RAISE;
            }
            controller->aimTurret(mode, uint32_t(turret), point);
        }
        return;
    }
    aimTimer -= dt;
    if (aimTimer >= 0.0f)
        return;
    aimTimer = ai->getAiSpec()->VEHICLE_TARGET_AIM_TIME;
    const TeamInfo* team = ai->getTeamInfo();
    const Character* leader = team ? team->getLeader() : nullptr;
    // A soldier who is the leader himself does not obey his own command; his turrets go to rest.
    const bool commanded = leader && leader != soldier && leader->isSquadCommandPressed(GUNNER_CHANNEL);
    for (int32_t turret : seat->turrets) {
        if (commanded)
            controller->aimTurret(TurretControl::AIM, uint32_t(turret), leader->getSquadCommandTarget(GUNNER_CHANNEL));
        else
            controller->aimTurret(TurretControl::REST, uint32_t(turret), Ogre::Vector3::ZERO);
    }
}

// Targets are dropped before the early return, so they are let go even when the soldier has
// already left the seat. The turrets are released only while he still holds it.
void GunnerWeaponsRoot::onExit() {
    target.release();
    keptTarget.release();
    VehicleController* controller = ai->getVehicleController();
    const VehicleSlot* seat = occupiedSeatOf(ai->getCharacter());
    if (!controller || !seat)
        return;
    for (int32_t turret : seat->turrets)
        controller->aimTurret(TurretControl::RELEASED, uint32_t(turret), Ogre::Vector3::ZERO);
}

ProtectingVehicle::ProtectingVehicle(FighterAi* ai) : AiState<FighterAi>(ai) {
    enteringVehicle = createSubState<EnteringVehicle>();
    driving = createSubState<Driving>();
    driving->setStopToFight(false);
    driving->setLeaveAtDestination(false);
    idling = createSubState<Idling>();
}

// Timers at zero make each check due in the first step that counts it down.
void ProtectingVehicle::onEnter() {
    vehicleCheckTimer = 0.0f;
    alertTimer = 0.0f;
    monitorTimer = 0.0f;
    ai->setTeamInfo(owner()->getRegistry().getOrCreateTeamInfo(ai->getCharacter()));
}

void ProtectingVehicle::update(float dt) {
    Character* soldier = ai->getCharacter();
    if (Vehicle* vehicle = soldier->getVehicle()) {
        if (vehicle->needsProtection()) {
            // With a driver and a gunner the vehicle stops to fight. Otherwise driverUpdate keeps
            // it moving and may send it elsewhere.
            if (vehicle->getSpec() && vehicle->getSpec()->hasDriverAndGunner())
                driving->setStopToFight(true);
            else
                driverUpdate(dt);
            changeSubState(driving, dt, false);
        } else {
            ai->log("this vehicle doesn't need protection");
            ai->setWantsJump(true);
            changeSubState(idling, dt, false);
        }
        return;
    }
    const Vehicle* chosenVehicle = enteringVehicle->getVehicle();
    // The vehicle is tested anew each step, as it may have been broken, locked or given a driver
    // while he walked. If it is no longer fit, control falls through to the search below.
    if (activeSubState() == enteringVehicle && chosenVehicle && chosenVehicle->isActive() &&
        !chosenVehicle->isBroken() && !chosenVehicle->isLocked() && !chosenVehicle->getDriver() &&
        chosenVehicle->isSteerable()) {
        if (!enteringVehicle->giveUpIfStalled()) {
            changeSubState(enteringVehicle, dt, false);
            return;
        }
        // Without his guard order he turns to fighting, kept off vehicles
        // for a while, and his commander no longer counts him its driver.
        if (Person* person = soldier->getPerson())
            person->orderHold();
        changeSubState(idling, dt, false);
        return;
    }
    // Between searches he idles, and the interval restarts even when nothing is found.
    vehicleCheckTimer -= dt;
    if (vehicleCheckTimer < 0.0f) {
        vehicleCheckTimer = ai->getAiSpec()->CHECK_VEHICLES_INTERVAL;
        std::vector<Vehicle*>& near = nearVehicles;
        near.clear();
        owner()->getBlockGrid().getVehiclesNearBlock(soldier->getWorldBlock(), near, -1.0f);
        for (Vehicle* vehicle : near) {
            const VehicleSpec* spec = vehicle->getSpec();
            const WorldBlock* block = owner()->getBlockGrid().getBlockAt(vehicle->getPosition());
            // The first fit vehicle in the list wins; distances are not compared.
            if (spec && spec->can_steer_on_ground && spec->hasDriverSlot && block && block->isActive() &&
                vehicle->isActive() && !vehicle->isBroken() && !vehicle->getDriver() && spec->allow_ai_to_use &&
                !vehicle->isLocked() && vehicle->needsProtection() && vehicle->isSteerable()) {
                enteringVehicle->setVehicle(vehicle);
                changeSubState(enteringVehicle, dt, false);
                return;
            }
        }
    }
    changeSubState(idling, dt, false);
}

// Gives the driver a new move order when his destination is no longer worth holding. Ownership and
// nearby fighting are checked on one timer, enemies in sight on another. Without a person or a
// destination block nothing changes.
void ProtectingVehicle::driverUpdate(float dt) {
    driving->setStopToFight(false);
    Character* soldier = ai->getCharacter();
    Person* person = soldier->getPerson();
    if (!person)
        return;
    WorldBlock* destination = owner()->getBlockGrid().getBlockAt(person->getOrderTarget());
    WorldBlock* own = soldier->getWorldBlock();
    const int32_t factionId = soldier->getFactionId();
    GovernArea* destinationBase = destination ? destination->getGovernArea() : nullptr;
    bool leave = false;
    alertTimer -= dt;
    if (alertTimer < 0.0f) {
        alertTimer = ai->getAiSpec()->CHECK_ALERT_TIME;
        // A base owned by another faction settles it at any distance. Fighting around the
        // destination counts only once he is near it; from farther off he drives on.
        if (destinationBase && destinationBase->getOwnerId() != factionId) {
            leave = true;
        } else if (destination && own && own->isNear(destination, 1)) {
            int32_t column = 0, row = 0, firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
            destination->getGridIndex(column, row);
            owner()->getBlockGrid().getWideBlockRange(column, row, firstColumn, firstRow, lastColumn, lastRow, 1);
            for (int32_t c = firstColumn; c <= lastColumn && !leave; ++c)
                for (int32_t r = firstRow; r <= lastRow && !leave; ++r) {
                    const WorldBlock* block = owner()->getBlockGrid().getBlock(c, r);
                    leave = block && block->hasCombat();
                }
        }
    }
    // Watching for enemies starts on the destination block itself, and its timer stands still
    // anywhere else.
    if (!leave && destination && destination == own) {
        monitorTimer -= dt;
        if (monitorTimer < 0.0f) {
            monitorTimer = ai->getAiSpec()->TEAM_MEMBER_MONITOR_ENEMIES_TIME;
            leave = checkForEnemies(owner(), ai, ai->getAiSpec()->TEAM_MEMBER_SIGHT_RANGE);
        }
    }
    if (!leave)
        return;
    // With no other own base to go to, he keeps his present order.
    WorldBlock* other = owner()->pickOtherOwnBaseBlock(factionId, destinationBase);
    if (!other)
        return;
    Ogre::Vector3 point = other->getRandomLandPosition();
    // A vehicle needs a place fit for its spec, so the random point is replaced by a spawn
    // position.
    if (const Vehicle* vehicle = soldier->getVehicle())
        point = owner()->getVehicleSpawnPosition(other->getGovernArea(), vehicle->getSpecIndex(), point);
    person->orderMove(point, Person::VEHICLE_ORDER_CLASS);
    ai->getControl()->sayPhrase("I'm outta here", true, -1);
}

}  // namespace FighterAiStates
