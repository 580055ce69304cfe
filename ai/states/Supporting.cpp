/*
 * Decides what a squad member does from his wounds, the squad's alarm flag and the leader's
 * situation. Supporting::update settles the urgent cases itself and leaves the calm ones to
 * chooseAtPeace; the result goes to changeSubState, which also steps it. Countdown timers space
 * out the searches for supplies and enemies, and a hold timer keeps a fight going for a while
 * after enemies or incoming fire were noticed without an alarm.
 */
#include "ai/states/Supporting.h"

#include "ai/AiChecks.h"
#include "ai/FighterAi.h"
#include "ai/states/CoverStates.h"
#include "ai/states/FightingStates.h"
#include "ai/states/MedicStates.h"
#include "ai/states/MovingStates.h"
#include "ai/states/ObjectiveStates.h"
#include "config/CharacterAiSpec.h"
#include "core/RandomGenerator.h"
#include "factions/TeamInfo.h"
#include "game/facets/GameServices.h"
#include "items/Vehicle.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"

namespace FighterAiStates {

Supporting::Supporting(FighterAi* ai) : AiState<FighterAi>(ai) {
    squadDuties = createSubState<ExecutingSquadCommandOrFollowing>();
    fighting = createSubState<Fighting>();
    // Fighting gets its own instance of the squad duties, separate from the squadDuties sub-state
    // used outside a fight.
    fighting->getFightingDefault()->setExtraSubState(std::make_unique<ExecutingSquadCommandOrFollowing>(ai));
    fighting->setCoverExtraSubState(std::make_unique<CrouchingNearLeader>(ai));
    guarding = createSubState<Guarding>();
    waitingForMedic = createSubState<WaitingForMedic>();
    healing = createSubState<Healing>();
    gatheringSupplies = createSubState<GatheringSupplies>();
}

void Supporting::onEnter() {
    suppliesCheckTimer = 0.0f;
    healingCheckTimer = 0.0f;
    enemyCheckTimer = 0.0f;
    fightHoldTimer = 0.0f;
    // Drawn once per entry, so the member does not waver between guarding and following. A
    // willingness of 0.3 with a draw of 0.2 makes him a guard; a draw of 0.5 does not.
    willingToGuard = ai->getAiSpec()->WILLINGNESS_TO_GUARD > randomRange(0.0f, 1.0f);
}

void Supporting::update(float dt) {
    const TeamInfo* team = ai->getTeamInfo();
    if (!team)
        return;
    State* next;
    // The order sets the priority: a wound interrupts even healing, and healing once begun is
    // finished even if an alarm comes.
    if (ai->getCharacter()->isWounded()) {
        next = waitingForMedic;
    } else if (activeSubState() == healing) {
        next = healing;
    } else if (team->getStatusFlag()) {
        const Character* leader = team->getLeader();
        const Vehicle* vehicle = leader ? leader->getVehicle() : nullptr;
        // Boarding the leader's vehicle comes before fighting as long as it has a free seat and
        // the squad is not dismounted.
        if (vehicle && !leader->isSquadDismounted() && vehicle->hasEmptySlot())
            next = squadDuties;
        else if (activeSubState() == fighting && ai->checkHealing(*healing, healingCheckTimer, dt, true))
            next = healing;
        else
            next = fighting;
    } else {
        next = chooseAtPeace(dt);
    }
    changeSubState(next, dt, false);
}

State* Supporting::chooseAtPeace(float dt) {
    if (activeSubState() == gatheringSupplies)
        return gatheringSupplies;
    // Without this hold the next calm update would drop the fight at once, as the enemy check is
    // not due again yet.
    if (activeSubState() == fighting && fightHoldTimer > 0.0f) {
        fightHoldTimer -= dt;
        return fighting;
    }
    const CharacterAiSpec& spec = *ai->getAiSpec();
    suppliesCheckTimer -= dt;
    if (suppliesCheckTimer < 0.0f) {
        suppliesCheckTimer = spec.CHECK_SUPPLIES_TIME;
        Ogre::Vector3 crate;
        bool flag = false;
        if (findSupplyCrateNear(ai, crate, flag)) {
            gatheringSupplies->setTarget(crate);
            return gatheringSupplies;
        }
    }
    if (ai->checkHealing(*healing, healingCheckTimer, dt, false))
        return healing;
    Character* leader = ai->getTeamInfo()->getLeader();
    // Squad duties are the fallback without a leader, and the code below relies on having one.
    if (!leader)
        return squadDuties;
    const Person* person = leader->getPerson();
    State* next = squadDuties;
    if ((person && person->hasMoveOrder()) || owner()->getCharacterMachineId(leader)) {
        // The duties run at once; when no fire is found they run a second
        // time in this step.
        changeSubState(squadDuties, dt, false);
        enemyCheckTimer -= dt;
        if (enemyCheckTimer < 0.0f) {
            enemyCheckTimer = spec.TEAM_MEMBER_MONITOR_ENEMIES_TIME;
            Ogre::Vector3 fire;
            if (ai->findIncomingFire(fire)) {
                next = fighting;
                fightHoldTimer = spec.FIGHTING_TIME_FIRE_NOT_OPEN;
            }
        }
        return next;
    }
    // The centre is renewed on each such step, so the patrol moves along with the leader.
    if (willingToGuard) {
        guarding->setCentre(leader->getPosition());
        next = guarding;
    }
    // Under a defend order, enemies in sight override both guarding and the squad duties.
    if (person && person->getOrderClass() == Person::DEFEND_ORDER_CLASS) {
        enemyCheckTimer -= dt;
        if (enemyCheckTimer < 0.0f) {
            enemyCheckTimer = spec.TEAM_MEMBER_MONITOR_ENEMIES_TIME;
            if (checkForEnemies(owner(), ai, spec.TEAM_MEMBER_SIGHT_RANGE)) {
                next = fighting;
                fightHoldTimer = spec.FIGHTING_TIME_FIRE_NOT_OPEN;
            }
        }
    }
    return next;
}

}  // namespace FighterAiStates
