// A soldier in the air: falling, sky diving from great heights and the
// landing.

#include "soldiers/FighterStatesFalling.h"

#include "app/headless/VisualManagerInterface.h"
#include "config/CharacterSpec.h"
#include "core/physics/Animation.h"
#include "game/facets/GameServices.h"
#include "soldiers/Fighter.h"
#include "soldiers/FighterStateRoutines.h"
#include "soldiers/FighterStatesActions.h"
#include "soldiers/FighterStatesMelee.h"
#include "world/BlockGrid.h"

namespace FighterStates {

namespace {

const int32_t FALLING_ANIMATION = 6;
const int32_t LANDING_ANIMATION = 7;
const int32_t SKYDIVING_ANIMATION = 65;
const int32_t EVENT_HIT_GROUND = 7;
// Above this height a fall is a sky dive.
const float SKYDIVING_HEIGHT = 20.0f;
// At or below this height the soldier lands.
const float LANDING_HEIGHT = 0.4f;
const float LANDING_GROUND_CATCH_UP = 0.3f;
const float LANDING_CUE_STRENGTH = 0.5f;

}  // namespace

void FallingDown::update(float dt) {
    const float height = character->getHeightAboveGround();
    const bool diving = activeSubState() == skyDiving;
    State* target = arrivingGround;
    if (height > SKYDIVING_HEIGHT || (diving && height > LANDING_HEIGHT))
        target = skyDiving;
    else if (height > LANDING_HEIGHT)
        target = falling;
    changeSubState(target, dt, false);
    if (target == arrivingGround && !activeSubState())
        end();
}

void Falling::onEnter() {
    playAnimation(*character, 0, FALLING_ANIMATION);
    actions->callEnter();
}

void Falling::update(float dt) {
    actions->callUpdate(dt);
    character->moveBody(fallStep(owner(), *character, dt, character->getGravity()));
}

void Falling::onExit() { actions->callExit(); }

void FallingActionsRoot::update(float dt) {
    State* target = noAction;
    if (activeSubState() == swingingKnife || character->isStabPressed())
        target = swingingKnife;
    changeSubState(target, dt, false);
}

void FallingActionsRoot::onExit() { character->releaseGrenadeButton(); }

void SkyDiving::onEnter() {
    playAnimation(*character, 0, SKYDIVING_ANIMATION);
    hideWeaponInHand(*character, true);
}

void SkyDiving::update(float dt) {
    character->moveBody(fallStep(owner(), *character, dt, characterSpecOf(*character).SKYDIVING_GRAVITY));
}

void SkyDiving::onExit() { hideWeaponInHand(*character, false); }

void ArrivingGround::onEnter() {
    playAnimation(*character, 0, LANDING_ANIMATION);
    character->playFootstep();
}

void ArrivingGround::update(float dt) {
    const Ogre::Vector3 position = character->getPosition();
    Ogre::Vector3 normal;
    const float ground =
        owner()->getBlockGrid().getGroundHeightWithNormal(position, normal, character->getWorldBlock());
    character->moveBody(Ogre::Vector3(0.0f, LANDING_GROUND_CATCH_UP * (ground - position.y), 0.0f));
    character->dispatchAnimationEvents(0, this, dt);
    if (isLayerFinished(*character, 0))
        end();
}

void ArrivingGround::handleEvents(const std::vector<AnimationControl>& events, const Animation&, float, float) {
    for (const AnimationControl& event : events) {
        if (character->handleEffectEvent(event) || event.kind != EVENT_HIT_GROUND)
            continue;
        Visual::ManagerInterface* visuals = owner()->getVisualManager();
        if (visuals && owner()->getPlayerCharacter() == character)
            visuals->requestVisualCue(Ogre::Vector3::UNIT_Y, LANDING_CUE_STRENGTH);
        character->playFootstep();
    }
}

}  // namespace FighterStates
