/*
 * Plays a soldier's celebration in two phases that work from values rolled on entry. The update
 * that ends the delay rolls once for a phrase and, if he cannot shoot, once for a stab. Later
 * updates hold the trigger until shootTime has run out and then release it. Leaving the state
 * releases it as well, so a celebration cut short does not leave him firing.
 */
#include "ai/states/Celebrating.h"

#include "ai/FighterAi.h"
#include "config/CharacterAiSpec.h"
#include "core/RandomGenerator.h"
#include "definitions/WeaponSpec.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterControl.h"

namespace FighterAiStates {

namespace {

// Winners fire this far ahead of their aim.
const float CELEBRATION_FIRE_DISTANCE = 10.0f;

}  // namespace

Celebrating::Celebrating(FighterAi* ai) : AiState<FighterAi>(ai) {}

void Celebrating::onEnter() {
    delay = randomRange(0.0f, 3.0f);
    shootTime = randomRange(1.0f, 4.0f);
    // Rolled once here, so chance cannot flip the answer of canShoot between updates; a change of
    // weapon still can.
    shootRoll = randomRange(0.0f, 1.0f);
}

bool Celebrating::canShoot() const {
    if (!(ai->getAiSpec()->CELEBRATING_SHOOT_PROBABILITY > shootRoll))
        return false;
    const Weapon* weapon = ai->getCharacter()->getCurrentWeapon();
    return weapon && weapon->getSpec() && weapon->getSpec()->hasAnimation(WeaponSpec::STATE_CELEBRATE_SHOOT);
}

void Celebrating::update(float dt) {
    const CharacterAiSpec& spec = *ai->getAiSpec();
    CharacterControl* control = ai->getControl();
    if (delay >= 0.0f) {
        delay -= dt;
        if (delay < 0.0f) {
            if (spec.CELEBRATING_COMMENT_PROBABILITY > randomRange(0.0f, 1.0f))
                control->sayPhrase("celebrating", false, -1);
            if (!canShoot() && spec.CELEBRATING_STAB_PROBABILITY > randomRange(0.0f, 1.0f))
                control->setStab(true);
        }
        return;
    }
    const Character* character = ai->getCharacter();
    // canShoot goes first because it also proves that there is a weapon before its magazine is
    // read.
    if (!canShoot() || character->getCurrentWeapon()->getMagazineCount() <= 0)
        return;
    if (shootTime >= 0.0f) {
        control->fire(true, character->getPosition() + CELEBRATION_FIRE_DISTANCE * character->getAimDirection());
        shootTime -= dt;
    } else {
        control->fire(false, Ogre::Vector3::ZERO);
    }
}

void Celebrating::onExit() { ai->getControl()->fire(false, Ogre::Vector3::ZERO); }

}  // namespace FighterAiStates
