#include "ai/states/MedicStates.h"

#include "ai/AiChecks.h"
#include "ai/FighterAi.h"
#include "ai/states/FightingBase.h"
#include "core/MathUtil.h"
#include "core/RandomGenerator.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterControl.h"

namespace FighterAiStates {

namespace {

// Nearer than this to his patient the medic takes his healing item.
const float TAKE_HEALING_ITEM_DISTANCE = 10.0f;
// Nearer than this he stops changing what he presses...
const float TREAT_DISTANCE = 2.0f;
// ...and nearer than this he uses the item on the patient.
const float USE_DISTANCE = 1.0f;
const float MIN_CALL_TIME = 5.0f;
const float MAX_CALL_TIME = 20.0f;

}  // namespace

Healing::Healing(FighterAi* ai) : Moving(ai) {
    // Seeks the patient rather than arriving near him.
    announce = false;
    arrivalDistance = 0.05f;
    separationRadius = 0.0f;
    run = true;
}

Healing::~Healing() { releasePatient(); }

void Healing::setPatient(Character* soldier) {
    releasePatient();
    patient = handleOf(soldier);
    if (soldier)
        soldier->getMedicHandle() = ai->getCharacter()->acquireHandle();
}

void Healing::releasePatient() {
    // Only his own claim is given back: another medic's stands.
    Character* old = patient.get();
    if (old && old->getMedicHandle().get() == ai->getCharacter())
        old->getMedicHandle().release();
    patient.release();
}

void Healing::onEnter() {
    Moving::onEnter();
    ai->getControl()->sayPhrase("Hold on!", false, -1);
}

void Healing::update(float dt) {
    Moving::update(dt);
    // Arriving at the patient is where the work starts.
    setRunning();
    Character* wounded = patient.get();
    if (!wounded || !wounded->isWounded() || wounded->isDead()) {
        ai->getControl()->fire(false, Ogre::Vector3::ZERO);
        end();
        return;
    }
    setTarget(wounded->getPosition());
    treat(wounded);
}

void Healing::treat(Character* wounded) {
    const Character* medic = ai->getCharacter();
    CharacterControl* control = ai->getControl();
    const float distance = distanceXZ(medic->getPosition(), target);
    const Weapon* secondary = medic->getSecondaryWeapon();
    const bool changing = medic->isChangingWeapon();
    if (distance < TAKE_HEALING_ITEM_DISTANCE && secondary && secondary != medic->getCurrentWeapon() && !changing) {
        control->selectPrimaryWeapon(false);
    } else if (distance < TREAT_DISTANCE && secondary && secondary == medic->getCurrentWeapon() && !changing) {
        // Between the two distances the button is left as it is.
        if (distance < USE_DISTANCE && !medic->isFirePressed())
            control->fire(true, wounded->getPosition());
        return;
    }
    control->fire(false, Ogre::Vector3::ZERO);
}

void Healing::onExit() {
    Moving::onExit();
    releasePatient();
    ai->getControl()->fire(false, Ogre::Vector3::ZERO);
    ai->getControl()->selectPrimaryWeapon(true);
}

WaitingForMedic::WaitingForMedic(FighterAi* ai)
    : AiState<FighterAi>(ai), callTimer(randomRange(MIN_CALL_TIME, MAX_CALL_TIME)) {}

void WaitingForMedic::onEnter() { callTimer = randomRange(MIN_CALL_TIME, MAX_CALL_TIME); }

void WaitingForMedic::update(float dt) {
    if (callTimer > 0.0f) {
        callTimer -= dt;
        // Fire at himself is his call for a medic.
        if (callTimer <= 0.0f)
            ai->getControl()->fire(true, ai->getCharacter()->getPosition());
        return;
    }
    ai->getControl()->fire(false, Ogre::Vector3::ZERO);
    callTimer = randomRange(MIN_CALL_TIME, MAX_CALL_TIME);
}

void WaitingForMedic::onExit() {
    ai->getControl()->fire(false, Ogre::Vector3::ZERO);
    ai->getControl()->throwGrenade(false, Ogre::Vector3::ZERO);
}

GatheringSupplies::GatheringSupplies(FighterAi* ai) : Moving(ai) {
    // Seeks: the crate itself never counts as reached.
    announce = false;
    arrivalDistance = 0.0f;
    separationRadius = 0.0f;
    run = false;
}

void GatheringSupplies::onEnter() {
    Moving::onEnter();
    // Touching the crate is what refills him.
    ai->setAvoidSupplyCrates(false);
}

void GatheringSupplies::update(float dt) {
    Moving::update(dt);
    if (mStatus == ENDED)
        return;
    if (!needsSupplies(ai->getCharacter()))
        end();
}

void GatheringSupplies::onExit() {
    Moving::onExit();
    ai->setAvoidSupplyCrates(true);
}

}  // namespace FighterAiStates
