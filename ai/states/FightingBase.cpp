/*
 * Delays a soldier's fight by a reaction time, then picks an enemy at intervals and keeps the
 * alarm position in step with him. onEnter sets the delay, update runs it down and chooses, and
 * each change of enemy goes through the virtual setTarget, so a derived hub can pass it on. The
 * current target and the last one are kept apart, because the last one still steers the alarm
 * position after the current one is dropped.
 */
#include "ai/states/FightingBase.h"

#include "ai/FighterAi.h"
#include "config/CharacterAiSpec.h"
#include "core/Log.h"
#include "core/RandomGenerator.h"
#include "factions/TeamInfo.h"
#include "game/facets/GameServices.h"
#include "soldiers/Character.h"

namespace FighterAiStates {

ZKT::Handle<Character> handleOf(const Character* soldier) {
    return soldier ? soldier->acquireHandle() : ZKT::Handle<Character>();
}

bool holds(const ZKT::Handle<Character>& handle) { return handle.getCount() > 0; }

bool isAlive(const ZKT::Handle<Character>& handle) {
    const Character* soldier = handle.get();
    return soldier && !soldier->isDead();
}

FightingBase::FightingBase(FighterAi* ai) : AiState<FighterAi>(ai) {}

void FightingBase::onEnter() {
    const TeamInfo* team = ai->getTeamInfo();
    if (!team) {
        log("CHECK: AI fighting, bad teaminfo");
        fatalError();
    }
    reactionTimer = 0.0f;
    // Combat of the own side was heard before: no surprise then.
    if (team->getStatusFlag() && team->getCombatEventFaction() != ai->getCharacter()->getFactionId()) {
        const CharacterAiSpec& spec = *ai->getAiSpec();
        reactionTimer = owner()->isNight()
                            ? randomRange(spec.NIGHT_REACTION_TIME_TO_FIGHT_MIN, spec.NIGHT_REACTION_TIME_TO_FIGHT_MAX)
                            : randomRange(spec.DAY_REACTION_TIME_TO_FIGHT_MIN, spec.DAY_REACTION_TIME_TO_FIGHT_MAX);
    }
}

void FightingBase::update(float dt) {
    if (reactionTimer >= 0.0f) {
        // With a delay of 0.5 and steps of 0.2 the timer goes 0.3, 0.1, -0.1, so the third update
        // acts. A delay of 0 ends in the first update.
        reactionTimer -= dt;
        if (reactionTimer >= 0.0f)
            return;
        clearTarget();
    }
    chooseTimer -= dt;
    if (chooseTimer < 0.0f) {
        const CharacterAiSpec& spec = *ai->getAiSpec();
        setTarget(ai->chooseEnemy(spec.LEADER_SIGHT_RANGE * owner()->getDaylightFactor()));
        chooseTimer = spec.CHOOSE_ENEMY_TIME;
    } else if (holds(target) && !isAlive(target)) {
        setTarget(nullptr);
    }
}

void FightingBase::onExit() {
    // A last enemy who still lives leaves the alarm position standing for whatever state follows.
    if (!isAlive(lastTarget))
        ai->clearAlarmPosition();
    target.release();
    lastTarget.release();
}

void FightingBase::setTarget(Character* soldier) {
    // Must be read before target is overwritten. Only the step from an enemy to none moves the
    // alarm position to the last enemy; repeated empty choices leave it where it was.
    const bool hadTarget = holds(target);
    target = handleOf(soldier);
    if (soldier) {
        lastTarget = target;
        ai->setAlarmPosition(soldier->getPosition());
        return;
    }
    if (lastTarget.isEmpty()) {
        ai->clearAlarmPosition();
    } else if (!isAlive(lastTarget)) {
        lastTarget.release();
        ai->clearAlarmPosition();
    } else if (hadTarget) {
        ai->setAlarmPosition(lastTarget->getPosition());
    }
}

void FightingBase::clearTarget() {
    chooseTimer = 0.0f;
    setTarget(nullptr);
    ai->addAccuracyPenalty(1.0f);
}

}  // namespace FighterAiStates
