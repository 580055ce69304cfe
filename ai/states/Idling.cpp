/*
 * Keeps a soldier crouched on the spot, aiming at a point picked once on entry; no step of its own
 * refreshes that point while the state runs. Entry drops the move target, asks for the crouch, and
 * takes the aim from a chain of guesses about where the enemy is. Exit takes back the crouch and
 * the aim, so the next state starts without either wish.
 */
#include "ai/states/Idling.h"

#include "ai/FighterAi.h"
#include "ai/steering/MoveTarget.h"
#include "core/geometry/Directions.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "factions/TeamInfo.h"
#include "game/facets/GameServices.h"
#include "items/Item.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterControl.h"
#include "soldiers/Person.h"
#include "world/BlockGrid.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"

namespace FighterAiStates {

namespace {

// Combat nearer than this is where the soldier already is.
const float IDLE_LOOK_MIN_COMBAT_DISTANCE = 3.0f;
// How far ahead the soldier looks when nothing better is known.
const float IDLE_LOOK_DISTANCE = 20.0f;
const float IDLE_ARRIVAL_DISTANCE = 2.0f;

}  // namespace

Idling::Idling(FighterAi* ai) : AiState<FighterAi>(ai) {}

void Idling::onEnter() {
    ai->getMoveTarget()->reset();
    ai->getMoveTarget()->setArrivalDistance(IDLE_ARRIVAL_DISTANCE);
    ai->setWantsCrouch(true);
    Ogre::Vector3 lookPoint = findLookPoint();
    lookPoint.y = 0.0f;
    ai->getControl()->aim(true, lookPoint);
    if (waitsForReinforcements())
        ai->getControl()->sayPhrase("Waiting for reinforcements", false, -1);
}

void Idling::onExit() {
    ai->setWantsCrouch(false);
    ai->getControl()->aim(false, Ogre::Vector3::ZERO);
}

// The first source that answers wins: a combat event outside the near ring, then the alarm
// position, then the nearest foreign base. Failing all three, the point is built from the
// soldier's own position, so a caller gets a usable result even with no block and no base.
Ogre::Vector3 Idling::findLookPoint() const {
    const Character* character = ai->getCharacter();
    const Ogre::Vector3 position = character->getPosition();
    WorldBlock* block = character->getWorldBlock();
    Ogre::Vector3 point;
    if (owner()->getBlockGrid().findCombatEventInRing(position, point, IDLE_LOOK_MIN_COMBAT_DISTANCE, ANY_FACTION, 0,
                                                      0.0f))
        return point;
    if (ai->hasAlarmPosition())
        return ai->getAlarmPosition();
    if (owner()->findNearestForeignBasePosition(block, character->getFactionId(), point))
        return point;
    // Away from the own base; a block without a base has no "away", so the
    // soldier looks ahead.
    const GovernArea* base = block ? block->getGovernArea() : nullptr;
    const WorldBlock* baseBlock = base ? base->getWorldBlock() : nullptr;
    Ogre::Vector3 away = baseBlock ? position - baseBlock->getCenter() : character->getAimDirection();
    away.y = 0.0f;
    // A soldier right over the base's centre leaves a vector of no length, which has no direction
    // to scale; the look point then falls practically on himself.
    if (away.length() > 1e-8f)
        away.normalise();
    // With the base's centre at (0, 0, 0) and the soldier at (30, 5, 40), away becomes (0.6, 0,
    // 0.8) and the point is (42, 5, 56).
    return position + IDLE_LOOK_DISTANCE * away;
}

// Needs the switch, which is off by default, a team with members, an attack order and a faction
// whose attack start block is near the soldier's own. A null at any of these steps means silence.
bool Idling::waitsForReinforcements() const {
    if (!announceReinforcements)
        return false;
    const TeamInfo* team = ai->getTeamInfo();
    const Character* character = ai->getCharacter();
    const Person* person = character->getPerson();
    if (!team || team->getMembers().empty() || !person || person->getOrderClass() != Person::ATTACK_ORDER_CLASS)
        return false;
    const Faction* faction = owner()->getRegistry().getFaction(character->getFactionId());
    const WorldBlock* start = faction ? faction->getAttackStartBlock() : nullptr;
    return start && start->isNear(character->getWorldBlock(), 1);
}

}  // namespace FighterAiStates
