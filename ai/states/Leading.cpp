/*
 * Runs a squad leader by choosing one sub-state per update and handing it to the state change at
 * the end. A wound comes first, then a healing already begun; after that the team's status flag
 * decides between a timed look for enemies and the choice made under alarm. Two countdowns space
 * out the enemy and healing checks. The base he stands in is remembered from one update to the
 * next, so that a change of owner can be noticed.
 */
#include "ai/states/Leading.h"

#include "ai/AiChecks.h"
#include "ai/FighterAi.h"
#include "ai/states/FightingStates.h"
#include "ai/states/Idling.h"
#include "ai/states/MedicStates.h"
#include "ai/states/ObjectiveStates.h"
#include "config/CharacterAiSpec.h"
#include "core/RandomGenerator.h"
#include "core/geometry/Directions.h"
#include "factions/GovernArea.h"
#include "factions/TeamInfo.h"
#include "game/facets/GameServices.h"
#include "items/Item.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterControl.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

namespace FighterAiStates {

namespace {

// More of the own side than this in the block of the fighting: the leader
// heads for its side instead of its middle.
const int32_t CROWDED_BLOCK_SOLDIERS = 15;
// A leader praises a capture only with at least this many members.
const size_t PRAISED_SQUAD_SIZE = 2;

}  // namespace

// The objective state given to the fighting state is a separate instance from the member created
// below it, so settings made through getObjective do not reach it. The idling state handed over
// keeps its reinforcement phrase off unless someone turns it on.
Leading::Leading(FighterAi* ai) : AiState<FighterAi>(ai) {
    fighting = createSubState<Fighting>();
    fighting->setCoverExtraSubState(std::make_unique<Idling>(ai));
    fighting->getFightingDefault()->setExtraSubState(std::make_unique<ExecutingObjective>(ai));
    objective = createSubState<ExecutingObjective>();
    moving = createSubState<Moving>();
    healing = createSubState<Healing>();
    waitingForMedic = createSubState<WaitingForMedic>();
}

// Zeroed timers make the first update with a positive step look for enemies at once. Recording the
// current base and owner here keeps a base that was already his from counting as a fresh capture.
void Leading::onEnter() {
    enemyCheckTimer = 0.0f;
    healingCheckTimer = 0.0f;
    const WorldBlock* block = ai->getCharacter()->getWorldBlock();
    lastBase = block ? block->getGovernArea() : nullptr;
    lastBaseOwner = lastBase ? lastBase->getOwnerId() : 0;
    moving->setPreferRoofs(ai->prefersRoofs());
    if (ai->getCharacter()->isInVehicle()) {
        ai->log("starting leading, in vehicle, jump out");
        ai->setWantsJump(true);
    }
}

void Leading::update(float dt) {
    const CharacterAiSpec& spec = *ai->getAiSpec();
    const TeamInfo* team = ai->getTeamInfo();
    // Between two enemy checks the running sub-state stands; the objective fills in when there is
    // none.
    State* next = activeSubState() ? activeSubState() : objective;
    if (ai->getCharacter()->isWounded()) {
        next = waitingForMedic;
    } else if (activeSubState() == healing) {
        next = healing;
    } else if (!team || !team->getStatusFlag()) {
        // The check comes when the timer drops below zero, not at zero: with a period of 2 and
        // steps of 0.5 it runs on every fifth step.
        enemyCheckTimer -= dt;
        if (enemyCheckTimer < 0.0f) {
            enemyCheckTimer = spec.MONITOR_ENEMIES_TIME;
            // The cast gives both branches a common type, since pointers to two unrelated derived
            // classes have none.
            next = checkForEnemies(owner(), ai, spec.LEADER_SIGHT_RANGE) ? static_cast<State*>(fighting) : objective;
        }
        // A healing task found here overrides the choice above, a fight included.
        if (ai->checkHealing(*healing, healingCheckTimer, dt, next == fighting))
            next = healing;
    } else if (ai->checkHealing(*healing, healingCheckTimer, dt, true)) {
        next = healing;
    } else {
        next = chooseWhileAlarmed();
    }
    // Called on each update whatever the choice was, as it also refreshes the remembered base and
    // owner.
    commentOnBase();
    changeSubState(next, dt, false);
}

// The walk toward the fighting is chosen only with no sub-state or with the objective active; from
// any other, the walk included, the answer is fighting. It is also fighting when no combat event
// lies beyond the inspection distance.
State* Leading::chooseWhileAlarmed() {
    if (activeSubState() && activeSubState() != objective)
        return fighting;
    const CharacterAiSpec& spec = *ai->getAiSpec();
    const Character* character = ai->getCharacter();
    const Ogre::Vector3 position = character->getPosition();
    Ogre::Vector3 point;
    if (!owner()->getBlockGrid().findCombatEventInRing(position, point, spec.LEADING_INSPECT_ALARM_MIN_DISTANCE,
                                                       ANY_FACTION, 0, 0.0f))
        return fighting;
    const WorldBlock* block = owner()->getBlockGrid().getBlockAt(point);
    if (block && block->countSoldiers(SAME_FACTION, character->getFactionId(), true, true) > CROWDED_BLOCK_SOLDIERS) {
        // Steps aside at right angles to the line of approach, left or right by an even chance.
        // From (0, 0, 0) toward fighting at (50, 0, 0) with a spread of 10, the target is (50, 0,
        // 10) or (50, 0, -10).
        Ogre::Vector3 side = perpendicularXZ(groundPlaneDirection(point - position));
        if (randomUnit() > 0.5f)
            side = -side;
        point += side * spec.LEADING_INSPECT_ALARM_SPREAD_OUT_DISTANCE;
    }
    moving->setTarget(point);
    return moving;
}

void Leading::commentOnBase() {
    const Character* character = ai->getCharacter();
    const WorldBlock* block = character->getWorldBlock();
    const GovernArea* base = block ? block->getGovernArea() : nullptr;
    const int32_t owner = base ? base->getOwnerId() : 0;
    const TeamInfo* team = ai->getTeamInfo();
    // The base must be the same as on the last update, so walking from elsewhere into a base his
    // side holds earns no praise. If its owner goes from 2 to his own faction 1 while he stands
    // there, the phrase is said once, because the new owner is stored below.
    if (base && base == lastBase && team && team->getMembers().size() >= PRAISED_SQUAD_SIZE && owner != lastBaseOwner &&
        owner == character->getFactionId())
        ai->getControl()->sayPhrase("Good job, soldiers", false, -1);
    lastBase = base;
    lastBaseOwner = owner;
}

}  // namespace FighterAiStates
