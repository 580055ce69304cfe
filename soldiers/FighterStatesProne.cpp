// Lying down, crawling and getting up.

#include "soldiers/FighterStatesProne.h"

#include "config/CharacterSpec.h"
#include "core/geometry/Directions.h"
#include "core/physics/Animation.h"
#include "definitions/WeaponSpec.h"
#include "soldiers/Fighter.h"
#include "soldiers/FighterStateRoutines.h"
#include "soldiers/FighterStatesMoving.h"
#include "world/SurfaceRegistry.h"
#include "world/World.h"
#include "world/BlockGrid.h"

#include <algorithm>

namespace FighterStates {

namespace {

const int32_t DROP_PRONE_ANIMATION = 17;
const int32_t LEAVE_PRONE_ANIMATION = 19;
const int32_t CRAWL_ANIMATION = 34;
const int32_t DIVE_ANIMATION = 46;
const int32_t WEAPONLESS_PRONE_ANIMATION = 63;
// Faster than this per step he dives instead of dropping.
const float DIVE_SPEED = 0.05f;
// A dive has landed below this height above the ground.
const float LANDED_HEIGHT = 0.1f;
// Reaching this point of the dive animation, on the ground, switches the push from the plain dive
// amount to the sliding one divided by friction.
const float DIVE_SLIDE_TIME = 0.7f;
// A map may give a surface no friction; the slide stays finite.
const float LEAST_DIVE_FRICTION = 0.01f;
// Lying still the aim follows only within this cosine of the body.
const float PRONE_AIM_COSINE = 0.95f;
// Firing turns him on the spot until fire and aim agree within these.
const float FIRE_TURN_START_DOT = 0.91f;
const float FIRE_TURN_DONE_DOT = 0.999f;
// Largest turn in a step without a stroke, as a cosine: about 1.1 degrees.
const float CRAWL_TURN_COSINE = 0.9998f;
// In a step with a stroke the turn may reach about 10 degrees.
const float STROKE_TURN_COSINE = 0.985f;
const float NO_TURN_DOT = 0.99999f;

// The way he looks lying down: where he fires, else where he aims.
bool lookDirection(const Character& character, Ogre::Vector3& direction) {
    // Fire wins over aim. With neither pressed, direction is left as it was, so a caller that
    // needs a value regardless must fill it first, as GoingProneStill does.
    if (character.isFirePressed())
        direction = character.getFireDirectionXZ();
    else if (character.isAimPressed())
        direction = character.getAimTargetDirectionXZ();
    else
        return false;
    return true;
}

}  // namespace

// Going down.

void GoingProne::onEnter() {
    // Crouching covers only the way down; onExit trades it for the prone flag.
    character->setCrouching(true);
    // Chosen once on entry and kept, so the change of speed that the dive itself brings cannot
    // swap the child halfway. A speed of exactly 0.05 still drops.
    chosenChild = character->getVelocity().length() > DIVE_SPEED ? static_cast<State*>(goingProneDiving)
                                                                  : goingProneStill;
}

void GoingProne::update(float dt) {
    // The child decides when it is over; with no sub-state left active, going down is over too.
    changeSubState(chosenChild, dt, false);
    if (!activeSubState())
        end();
}

void GoingProne::onExit() {
    character->setCrouching(false);
    character->setProneFlag(true);
}

void GoingProneStill::onEnter() {
    playAnimation(*character, 0, DROP_PRONE_ANIMATION);
    character->stopBody(false);
    // The aim is the fallback that lookDirection leaves in place when he neither fires nor aims.
    Ogre::Vector3 direction = character->getAimDirection();
    lookDirection(*character, direction);
    character->faceDirection(direction);
    character->setUpDirection(character->getGroundNormal());
}

void GoingProneStill::update(float) {
    if (isLayerFinished(*character, 0))
        end();
}

void GoingProneDiving::onEnter() {
    const CharacterSpec& spec = characterSpecOf(*character);
    playAnimation(*character, 0, DIVE_ANIMATION);
    character->faceDirection(character->getForward());
    // Given once on entry: a push along the aim plus an upward part that lifts him off. The later
    // steps steer and drop him in update.
    character->walk(character->getAimDirection() * spec.DIVING_STEER_AMOUNT_PUSH +
                    Ogre::Vector3(0.0f, spec.DIVING_STEER_AMOUNT_JUMP, 0.0f));
    character->setUpDirection(character->getGroundNormal());
}

// Moves the body itself in each step: along the aim by an amount that depends on the phase of the
// dive, and down by falling until he meets the ground.
void GoingProneDiving::update(float dt) {
    const CharacterSpec& spec = characterSpecOf(*character);
    const float height = character->getHeightAboveGround();
    const bool landed = height < LANDED_HEIGHT;
    float amount = spec.DIVING_STEER_AMOUNT;
    if (landed && character->getAnimationPlayer(0).hasReached(DIVE_SLIDE_TIME)) {
        // The dust and the camera shake of the slide are for displays.
        World* world = character->getBlockGrid()->getWorld();
        // Without a world the friction is 1, which leaves the sliding amount of the spec
        // unchanged.
        float friction = world ? getSurfaceFriction(world->getSurfaceIndex(character->getPosition())) : 1.0f;
        // The negated test catches zero and negative friction and also a NaN, which would pass a
        // plain "<= 0". With 0.01 the slide is 100 times the spec's amount, but finite.
        if (!(friction > 0.0f))
            friction = LEAST_DIVE_FRICTION;
        // Less friction slides further: 0.5 doubles the amount.
        amount = spec.DIVING_STEER_AMOUNT_SLIDING_WITH_FRICTION / friction;
    }
    const Ogre::Vector3& aim = character->getAimDirection();
    // Only the level part of the aim steers; height is left to the fall or to the ground
    // correction below.
    Ogre::Vector3 slide = Ogre::Vector3(aim.x, 0.0f, aim.z) * (dt * amount);
    if (height > 0.0f) {
        slide += fallStep(character->getPresentation(), *character, dt, character->getGravity());
    } else {
        // At or below the ground he is lifted by exactly the depth: a height of -0.03 moves him up
        // by 0.03.
        character->moveBody(Ogre::Vector3(0.0f, -height, 0.0f));
        character->stopBody(true);
    }
    character->moveBody(slide);
    // Both are needed. A dive off a ledge can play to its end in the air, and the state must then
    // last until he lands.
    if (landed && isLayerFinished(*character, 0))
        end();
}

void LeavingProne::onEnter() { playAnimation(*character, 0, LEAVE_PRONE_ANIMATION); }

void LeavingProne::update(float) {
    if (isLayerFinished(*character, 0))
        end();
}

// The flag stays set while the animation plays, so he counts as prone until he has left this
// state.
void LeavingProne::onExit() { character->setProneFlag(false); }

// Lying down.

void Prone::onEnter() { actions->callEnter(); }

void Prone::onExit() { actions->callExit(); }

// Picks lying still or crawling, then settles the body on the ground, then runs the actions.
// Turning towards the fire direction also uses the crawling child, since that is the one that
// rotates the body.
void Prone::update(float dt) {
    const bool mayMove = actions->mayMove();
    State* target = proneStill;
    if (character->isFirePressed() && mayMove) {
        const float dot = character->getFireDirectionXZ().dotProduct(character->getAimDirection());
        const bool crawling = activeSubState() == proneMovingForward;
        // Two thresholds keep the choice from flickering. At a dot of 0.95 a soldier lying still
        // stays still, while one already turning goes on until he is past 0.999.
        if (crawling ? dot <= FIRE_TURN_DONE_DOT : dot <= FIRE_TURN_START_DOT)
            target = proneMovingForward;
    } else if (!character->isReloadPressed() && mayMove &&
               character->getAppliedMoveDirection().length() >
                   characterSpecOf(*character).MOVING_INPUTSTEER_THRESHOLD) {
        target = proneMovingForward;
    }
    changeSubState(target, dt, false);
    // Set before callUpdate below, so the actions of this step already know whether he lies still;
    // crawling or turning disables them.
    actions->actionsEnabled = target == proneStill;

    const Ogre::Vector3 position = character->getPosition();
    // Done after the child has moved him. Contact at 1.9 under a position at 2.0 moves him down by
    // 0.1, so he follows slopes both ways.
    character->moveBody(Ogre::Vector3(0.0f, character->getGroundContactPoint().y - position.y, 0.0f));
    character->stopBody(true);
    character->setUpDirection(character->getGroundNormal());
    actions->callUpdate(dt);
}

void ProneStill::onEnter() {
    playAnimation(
        *character, 0,
        weaponAnimationOr(character->getCurrentWeapon(), WeaponSpec::STATE_PRONE_STILL, WEAPONLESS_PRONE_ANIMATION));
    character->stopBody(false);
    // The centre of the cone in which update lets the aim move; it stays fixed until he enters
    // this state again.
    bodyDirection = character->getAimDirection();
    character->faceDirection(bodyDirection);
}

void ProneStill::update(float) {
    Ogre::Vector3 direction;
    // The cone is about 18 degrees to each side. Outside it the last facing stays, and the body
    // does not turn here.
    if (lookDirection(*character, direction) && direction.dotProduct(bodyDirection) > PRONE_AIM_COSINE)
        character->setFacing(bodyDirection, direction);
}

ProneMovingForward::ProneMovingForward(Fighter* fighter)
    : PlainState(fighter, 1), handler(new ProneMovingForwardAnimationControlHandler(this)) {}

// The handler is created by and belongs to this state, and it points back to it, so the two live
// and die together.
ProneMovingForward::~ProneMovingForward() { delete handler; }

void ProneMovingForward::onEnter() {
    playAnimation(*character, 0,
                  weaponAnimationOr(character->getCurrentWeapon(), WeaponSpec::STATE_PRONE_MOVING, CRAWL_ANIMATION));
    character->stopBody(false);
}

// Firing turns him on the spot without a push. Otherwise input above the threshold crawls and
// turns him towards the move direction.
void ProneMovingForward::update(float dt) {
    const CharacterSpec& spec = characterSpecOf(*character);
    const Ogre::Vector3& input = character->getAppliedMoveDirection();
    const float length = input.length();
    // Input of nearly no length is kept as it is, to avoid dividing by zero.
    const Ogre::Vector3 move = length < 1e-8f ? input : input / length;
    const Ogre::Vector3 aim = character->getAimDirection();
    Ogre::Vector3 target = move;
    float limit = CRAWL_TURN_COSINE;
    // Stays 1 when he neither fires nor moves, which skips the rotation below.
    float dot = 1.0f;
    if (character->isFirePressed()) {
        target = character->getFireDirectionXZ();
        dot = target.dotProduct(aim);
    } else if (length > spec.MOVING_INPUTSTEER_THRESHOLD) {
        dot = aim.dotProduct(move);
        // Pushes only when the aim is close enough to the wanted direction; until then he just
        // turns.
        if (dot > spec.PRONE_MOVING_MAX_DOT_TO_MOVE)
            character->walk(input * (dot * dt * spec.PRONE_MOVING_STEER_AMOUNT));
        // The handler's fields carry values both ways: set before the events are dispatched, read
        // back after, since a stroke may have widened the turn limit.
        handler->turnLimit = CRAWL_TURN_COSINE;
        handler->moveDot = dot;
        character->dispatchAnimationEvents(0, handler, dt);
        limit = handler->turnLimit;
        dot = handler->moveDot;
    }
    Ogre::Vector3 turned = aim;
    // The larger cosine is the smaller angle. A dot of 0.5 turns by the limit only, while 0.9999
    // is within it and closes the rest at once. The last argument's sign gives the side to turn
    // to.
    if (dot < NO_TURN_DOT)
        turned = rotateByCosineXZ(aim, std::max(dot, limit), aim.z * target.x - aim.x * target.z);
    character->faceDirection(turned);
}

// Called from the dispatch in ProneMovingForward::update, which has just filled moveDot and
// turnLimit.
void ProneMovingForwardAnimationControlHandler::handleEvents(const std::vector<AnimationControl>& events,
                                                             const Animation&, float, float dt) {
    Fighter* character = owner->getCharacter();
    const CharacterSpec& spec = characterSpecOf(*character);
    for (const AnimationControl& event : events) {
        if (character->handleEffectEvent(event) || event.kind != EVENT_PUSH)
            continue;
        if (moveDot > spec.PRONE_MOVING_MAX_DOT_TO_MOVE)
            character->walk(character->getAppliedMoveDirection() *
                            (moveDot * dt * spec.PRONE_MOVING_STEER_AMOUNT_STROKE));
        // Widened even when the aim is too far off for a push, so a stroke then serves to turn
        // him.
        turnLimit = STROKE_TURN_COSINE;
    }
}

}  // namespace FighterStates
