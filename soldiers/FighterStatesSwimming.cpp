// Swimming in deep water: still or forward, head held under the surface,
// only the knife in hand.

#include "soldiers/FighterStatesSwimming.h"

#include "config/CharacterSpec.h"
#include "core/physics/Animation.h"
#include "soldiers/Fighter.h"
#include "soldiers/FighterStateRoutines.h"
#include "soldiers/FighterStatesActions.h"
#include "soldiers/FighterStatesMelee.h"
#include "world/BlockGrid.h"

#include <algorithm>

namespace FighterStates {

namespace {

const int32_t SWIMMING_STILL_ANIMATION = 25;
const int32_t SWIMMING_FORWARD_ANIMATION = 26;

// Where his position is held: a fixed depth under the surface, or the
// ground where it rises above that, so that he walks out at the shore.
float swimmingHeight(const Character& character) {
    const Ogre::Vector3 position = character.getPosition();
    const BlockGrid* grid = character.getBlockGrid();
    float height = (grid ? grid->getWaterLevel(position) : BlockGrid::WATER_LEVEL) -
                   characterSpecOf(character).SWIMMING_CHARACTER_Y_POSITION_AT_WATER_HEIGHT;
    if (character.isOnGround())
        height = std::max(height, character.getGroundContactPoint().y);
    return height;
}

// The step towards the swimming height this update.
float heightCorrection(const Character& character) {
    return characterSpecOf(character).SWIMMING_Y_HANDLING_FACTOR *
           (swimmingHeight(character) - character.getPosition().y);
}

}  // namespace

void Swimming::onEnter() {
    hideWeaponInHand(*character, true);
    actions->callEnter();
    character->setUpDirection(Ogre::Vector3::UNIT_Y);
    character->setCrouching(false);
    character->setProneFlag(false);
}

void Swimming::update(float dt) {
    actions->callUpdate(dt);
    const bool moving =
        character->getAppliedMoveDirection().length() > characterSpecOf(*character).MOVING_INPUTSTEER_THRESHOLD;
    changeSubState(moving ? static_cast<State*>(swimmingForward) : swimmingStill, dt, false);
}

void Swimming::onExit() {
    actions->callExit();
    hideWeaponInHand(*character, false);
}

void SwimmingActionsRoot::update(float dt) {
    // A swing runs to its end before the next choice.
    const bool swinging = activeSubState() == swingingKnife || character->isStabPressed();
    changeSubState(swinging ? static_cast<State*>(swingingKnife) : noAction, dt, false);
}

void SwimmingStill::onEnter() { playAnimation(*character, 0, SWIMMING_STILL_ANIMATION); }

void SwimmingStill::update(float) { character->moveBody(Ogre::Vector3(0.0f, heightCorrection(*character), 0.0f)); }

SwimmingForward::SwimmingForward(Fighter* fighter)
    : PlainState(fighter, -1), handler(new SwimmingForwardAnimationControlHandler(this)) {}

SwimmingForward::~SwimmingForward() { delete handler; }

void SwimmingForward::onEnter() { playAnimation(*character, 0, SWIMMING_FORWARD_ANIMATION); }

void SwimmingForward::update(float dt) {
    const Ogre::Vector3& input = character->getAppliedMoveDirection();
    handler->strokeStep = input * (dt * characterSpecOf(*character).SWIMMING_STEER_AMOUNT);
    character->dispatchAnimationEvents(0, handler, dt);
    Ogre::Vector3 step = handler->strokeStep;
    // Through walk, so the speed factor slows the rise and sink too.
    step.y = heightCorrection(*character);
    character->walk(step);
    character->faceDirection(input);
}

void SwimmingForwardAnimationControlHandler::handleEvents(const std::vector<AnimationControl>& events,
                                                          const Animation&, float, float dt) {
    Fighter* character = owner->getCharacter();
    for (const AnimationControl& event : events) {
        if (character->handleEffectEvent(event) || event.kind != EVENT_PUSH)
            continue;
        strokeStep = character->getAppliedMoveDirection() *
                     (dt * characterSpecOf(*character).SWIMMING_STEER_AMOUNT_STROKE);
    }
}

}  // namespace FighterStates
