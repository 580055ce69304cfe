// Wounded, dead, surrendering and stunned: the soldier who cannot fight.

#include "soldiers/FighterStatesWounded.h"

#include "config/CharacterSpec.h"
#include "core/MathUtil.h"
#include "core/geometry/Directions.h"
#include "core/physics/Animation.h"
#include "game/facets/GameServices.h"
#include "network/Interaction.h"
#include "soldiers/Fighter.h"
#include "soldiers/FighterStateRoutines.h"
#include "soldiers/FighterStatesMelee.h"
#include "soldiers/FighterStatesRoot.h"
#include "world/ObjectRegistry.h"

#include <algorithm>

namespace FighterStates {

namespace {

const int32_t SURRENDER_ANIMATION = 38;
const int32_t STUNNED_ANIMATION = 49;
const int32_t WOUNDED_STILL_ANIMATION = 66;
const int32_t WOUNDED_DRAGGING_ANIMATION = 67;
// Cosine of the widest turn in one update while dragging, about 1.1 degrees.
const float DRAG_TURN_COSINE = 0.9998f;
// The same limit on an update with a pull in it, about 10 degrees. A smaller cosine means a wider
// turn.
const float PULL_TURN_COSINE = 0.985f;
// Leans the knocked-back body towards upright.
const float STUNNED_UP_BIAS = 1.4f;

// A melee kill of the soldier where he lies, with no weapon.
void stabWhereHeLies(Character& character, Character* attacker) {
    // Does nothing when there is no game or no interaction to carry it out. The attacker is null
    // when he ends it himself and the soldier himself when his time runs out.
    GameServices* game = character.getGame();
    if (Interaction* interaction = game ? game->getRegistry().getInteraction() : nullptr)
        interaction->stabCharacter(&character, character.getPosition(), Ogre::Vector3::ZERO, attacker, -1, true,
                                   false);
}

}  // namespace

// Wounded.

void Wounded::onEnter() {
    const CharacterSpec& spec = characterSpecOf(*character);
    hideWeaponInHand(*character, true);
    // Lets go of a trigger held when he was hit, because update takes a pressed fire button as a
    // call for a medic.
    if (character->isFirePressed())
        character->fire(false, Ogre::Vector3::ZERO);
    character->setProneFlag(false);
    character->setStunned(false, Ogre::Vector3::ZERO);
    character->setStateFlag(MEDIC_CALLED_FLAG, false);
    // Below zero means a call may be made, so the first press is answered at once.
    medicCallTimer = -1.0f;
    autoDeathTimer = spec.WOUNDED_AUTO_DEATH_TIME;
    suicideHoldTimer = spec.SUICIDE_HOLD_TIME;
    // Prepared now for the moment he is healed, when update switches to this child to get him up.
    animating->animationId = spec.leavingWoundedAnimationId;
}

void Wounded::update(float dt) {
    const CharacterSpec& spec = characterSpecOf(*character);
    // Being healed does not interrupt a strike request; the getting up waits until that child is
    // done.
    if (!character->isWounded() && activeSubState() != requestingStrike) {
        // Healed: he gets up, then says so.
        changeSubState(animating, dt, false);
        // changeSubState also runs the child, so once the get-up animation has ended it is no
        // longer the active one, and that is the sign to leave the state.
        if (activeSubState() != animating) {
            sayDialogue(*character, "I feel good!");
            end();
        }
        return;
    }

    // Runs on through strike requests and medic calls alike; neither buys him time.
    autoDeathTimer -= dt;
    if (medicCallTimer >= 0.0f)
        medicCallTimer -= dt;
    if (activeSubState() == requestingStrike) {
        // A strike request runs to its end before he does anything else.
        changeSubState(requestingStrike, dt, false);
    } else {
        bool calling = false;
        if (character->isCallPressed()) {
            // A refused request releases the button, so it is not asked again on every following
            // update. An accepted one skips the movement and medic code below for this update.
            calling = mayRequestCall(owner() ? &owner()->getContent() : nullptr, character, character->getCallIndex());
            if (calling)
                changeSubState(requestingStrike, dt, false);
            else
                character->releaseCallButton();
        }
        if (character->isStabPressed()) {
            // Counts only while the button stays down. Letting go restores the full hold time, so
            // short presses do not add up.
            suicideHoldTimer -= dt;
            if (suicideHoldTimer < 0.0f) {
                stabWhereHeLies(*character, nullptr);
                end();
            }
        } else {
            suicideHoldTimer = spec.SUICIDE_HOLD_TIME;
        }
        if (!calling) {
            const bool moving =
                character->getAppliedMoveDirection().length() > spec.MOVING_INPUTSTEER_THRESHOLD;
            changeSubState(moving ? static_cast<State*>(woundedMovingForward) : woundedStill, dt, false);
            // The timer keeps a held button from repeating the cry every update. The flag, once
            // set, stays up until the state is left.
            if (character->isFirePressed() && medicCallTimer < 0.0f) {
                sayDialogue(*character, "Medic!");
                character->setStateFlag(MEDIC_CALLED_FLAG, true);
                medicCallTimer = spec.WOUNDED_MEDIC_CALL_TIME;
            }
        }
    }

    const Ogre::Vector3 position = character->getPosition();
    // Moves him only vertically, by the difference to the ground below, and then lays him along
    // its slope.
    character->moveBody(Ogre::Vector3(0.0f, character->getGroundContactPoint().y - position.y, 0.0f));
    character->stopBody(true);
    character->setUpDirection(character->getGroundNormal());

    // A mirroring client waits for the server's word on his death.
    if (autoDeathTimer < 0.0f && !(owner() && owner()->isSlaveMode())) {
        stabWhereHeLies(*character, character);
        // Cleared after the stab, so he is still wounded when the killing blow is dealt.
        character->setWounded(false, Ogre::Vector3::ZERO);
        end();
    }
}

// Releases the stab button so that a hold begun here is not carried into the next state as a knife
// attack.
void Wounded::onExit() {
    character->releaseStabButton();
    character->setStateFlag(MEDIC_CALLED_FLAG, false);
    hideWeaponInHand(*character, false);
}

void WoundedStill::onEnter() {
    playAnimation(*character, 0, WOUNDED_STILL_ANIMATION);
    character->stopBody(false);
    character->faceDirection(character->getAimDirection());
}

WoundedMovingForward::WoundedMovingForward(Fighter* fighter)
    : PlainState(fighter, -1), handler(new WoundedMovingForwardAnimationControlHandler(this)) {}

// The state owns its handler, while the handler only points back at the state.
WoundedMovingForward::~WoundedMovingForward() { delete handler; }

void WoundedMovingForward::onEnter() {
    playAnimation(*character, 0, WOUNDED_DRAGGING_ANIMATION);
    character->stopBody(false);
}

// He is dragged backwards, so movement depends on how far he faces away from the input. Until his
// back is turned enough he only turns; after that the turn and the slide go on together.
void WoundedMovingForward::update(float dt) {
    const CharacterSpec& spec = characterSpecOf(*character);
    const Ogre::Vector3& input = character->getAppliedMoveDirection();
    const float length = input.length();
    const Ogre::Vector3 move = normalisedIfLong(input);
    const Ogre::Vector3 aim = character->getAimDirection();
    float turnCosine = 1.0f;
    if (length > spec.MOVING_INPUTSTEER_THRESHOLD) {
        const float dot = aim.dotProduct(move);
        // The dot is negative when he faces away, so its negation gives a positive step: at -0.8
        // he moves at 0.8 of the full amount, at -1 at all of it.
        if (dot < spec.WOUNDED_MAX_DOT_TO_MOVE)
            character->walk(input * (-dot * dt * spec.WOUNDED_MOVING_STEER_AMOUNT));
        // Both fields must be set before the dispatch: the handler reads moveDot and may lower
        // turnLimit during it.
        handler->moveDot = dot;
        handler->turnLimit = DRAG_TURN_COSINE;
        character->dispatchAnimationEvents(0, handler, dt);
        // The larger cosine is the smaller turn, so this caps it: a moveDot of -0.8 yields 0.9998,
        // or 0.985 if a pull came in this update.
        turnCosine = std::max(handler->moveDot, handler->turnLimit);
    }
    // Away from where he drags himself: his back leads.
    character->faceDirection(rotateByCosineXZ(aim, turnCosine, aim.x * move.z - aim.z * move.x));
}

void WoundedMovingForwardAnimationControlHandler::handleEvents(const std::vector<AnimationControl>& events,
                                                               const Animation&, float, float dt) {
    Fighter* character = owner->getCharacter();
    const CharacterSpec& spec = characterSpecOf(*character);
    for (const AnimationControl& event : events) {
        if (character->handleEffectEvent(event) || event.kind != EVENT_PUSH)
            continue;
        // The pull comes on top of the steady drag already applied in update, under the same
        // facing condition.
        if (spec.WOUNDED_MAX_DOT_TO_MOVE > moveDot)
            character->walk(character->getAppliedMoveDirection() *
                            (-moveDot * dt * spec.WOUNDED_MOVING_STEER_AMOUNT_STROKE));
        // Lasts for this update only, as update puts the narrow limit back before each dispatch.
        turnLimit = PULL_TURN_COSINE;
    }
}

void Animating::onEnter() {
    if (animationId >= 0)
        character->setAnimation(0, animationId);
}

// A negative id plays nothing and ends on the first update, so the parent is not left waiting for
// an animation that was never started.
void Animating::update(float) {
    if (animationId < 0 || isLayerFinished(*character, 0))
        end();
}

// Dead, surrendering, stunned.

void Dead::onEnter() {
    // A body seen on a display falls as a ragdoll instead.
    if (!character->isVisible())
        character->layDeadBody();
    // The die flag takes precedence: with it set, the item loss rule applies even to a character
    // who keeps his items on death.
    if (character->getDieFlag())
        character->applyDeathItemLoss();
    else if (!character->getKeepsItemsOnDeath())
        character->dropItems();
    character->setVehicle(nullptr, -1);
}

void Surrendering::onEnter() {
    playAnimation(*character, 0, SURRENDER_ANIMATION);
    hideWeaponInHand(*character, true);
    sayDialogue(*character, "We surrender!");
    // Puts him straight onto the ground contact point, in case he was above it when he gave up.
    character->moveBody(character->getGroundContactPoint() - character->getPosition());
    character->stopBody(false);
}

void Surrendering::onExit() { hideWeaponInHand(*character, false); }

void BeingStunned::onEnter() {
    playAnimation(*character, 0, STUNNED_ANIMATION);
    hideWeaponInHand(*character, true);
    const Ogre::Vector3& hit = character->getHitDirection();
    // Only the horizontal part of the hit counts, so a blow from above does not press him into the
    // ground.
    const Ogre::Vector3 away = normalisedIfLong(Ogre::Vector3(hit.x, 0.0f, hit.z));
    // A single shove on entry; update adds no further push along the hit.
    character->moveBody(away * characterSpecOf(*character).BEING_STUNNED_STEER_AMOUNT);
    // He faces where the hit came from.
    character->faceDirection(-away);
}

void BeingStunned::update(float) {
    // In the air he is left to fall, and his height and tilt are corrected only once he has
    // landed.
    if (character->isOnGround()) {
        const Ogre::Vector3 position = character->getPosition();
        character->moveBody(Ogre::Vector3(0.0f, character->getGroundContactPoint().y - position.y, 0.0f));
        // On a 45 degree slope the normal (0.71, 0.71, 0) becomes (0.71, 2.11, 0), a lean of about
        // 19 degrees. Level ground leaves him upright.
        character->setUpDirection(
            normalisedIfLong(character->getGroundNormal() + STUNNED_UP_BIAS * Ogre::Vector3::UNIT_Y));
    }
    // Death or a wound cuts the stun short without waiting for the animation.
    if (character->isDead() || character->isWounded() || isLayerFinished(*character, 0))
        end();
}

void BeingStunned::onExit() {
    // Cleared on the way out, so it happens whether the animation finished or something else ended
    // the stun.
    character->setStunned(false, Ogre::Vector3::ZERO);
    hideWeaponInHand(*character, false);
}

}  // namespace FighterStates
