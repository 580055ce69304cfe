// A soldier getting over a wall or up and down a ladder.

#include "soldiers/FighterStatesClimbing.h"

#include "app/headless/AuralManagerInterface.h"
#include "config/CharacterSpec.h"
#include "core/RandomGenerator.h"
#include "core/physics/Animation.h"
#include "definitions/WeaponSpec.h"
#include "game/facets/PresentationFacet.h"
#include "soldiers/Fighter.h"
#include "soldiers/FighterStateRoutines.h"
#include "soldiers/FighterStatesMoving.h"
#include "soldiers/FighterStatesStanding.h"
#include "world/StaticObject.h"

namespace FighterStates {

namespace {

const int32_t SWITCH_ANIMATION = 5;
const int32_t JUMPING_ANIMATION = 8;
const int32_t LIFTING_UP_ANIMATION = 9;
const int32_t LADDER_ANIMATION = 22;
const int32_t LADDER_STILL_ANIMATION = 23;
const int32_t LADDER_TOP_ANIMATION = 24;
const int32_t EVENT_BOUNCE = 8;
// Wall kind whose climb is heard, and its two sounds.
const int32_t NOISY_WALL_KIND = 1;
const int32_t FIRST_CLIMB_SOUND = 58;
const int32_t CLIMB_SOUND_COUNT = 2;
const float CLIMB_SOUND_VOLUME = 0.5f;
// Walls below the first height are vaulted, below the second lifted onto.
const float VAULT_HEIGHT = 1.5f;
const float LIFT_HEIGHT = 2.2f;
const float CLIMB_SPEED_KEPT = 0.2f;
const float HEIGHT_AFTER_CLIMB = 1.0f;
const float LADDER_PULL = 20.0f;
const float LADDER_STILL_INPUT = 0.1f;
const float LADDER_TOP_GROUND_CATCH_UP = 0.4f;
const float SWITCH_TURN_TIME = 0.1f;
const float SWITCH_END_TIME = 0.25f;

}  // namespace

// Over a wall.

void Climbing::onEnter() {
    character->faceDirection(-wallNormal);
    character->setUpDirection(Ogre::Vector3::UNIT_Y);
    character->moveBody(character->getVelocity() * (CLIMB_SPEED_KEPT - 1.0f));
    Aural::ManagerInterface* sounds = character->getPresentation()->getAuralManager();
    if (wallKind == NOISY_WALL_KIND && sounds)
        sounds->playSoundAt(FIRST_CLIMB_SOUND + randomInt() % CLIMB_SOUND_COUNT, character->getPosition(),
                            CLIMB_SOUND_VOLUME, -1.0f);
}

void Climbing::update(float dt) {
    State* running = activeSubState();
    if (!running)
        running = height < VAULT_HEIGHT ? static_cast<State*>(throwingSelfOver)
                  : height < LIFT_HEIGHT ? static_cast<State*>(liftingUp)
                                         : static_cast<State*>(jumping);
    changeSubState(running, dt, false);
    if (activeSubState())
        return;
    // The stage has ended: the next one follows at once.
    if (running == jumping)
        changeSubState(liftingUp, dt, false);
    else if (running == liftingUp)
        changeSubState(throwingSelfOver, dt, false);
    else
        end();
}

void Climbing::onExit() {
    height = HEIGHT_AFTER_CLIMB;
    wallNormal = Ogre::Vector3::UNIT_X;
    character->releaseJumpButton();
}

void Jumping::onEnter() { playAnimation(*character, 0, JUMPING_ANIMATION); }

void Jumping::update(float dt) {
    character->dispatchAnimationEvents(0, this, dt);
    if (isLayerFinished(*character, 0))
        end();
}

void Jumping::handleEvents(const std::vector<AnimationControl>& events, const Animation& animation, float time,
                           float dt) {
    for (const AnimationControl& event : events) {
        if (character->handleAnimationEvent(event, animation, time, dt))
            continue;
        if (event.kind == EVENT_BOUNCE)
            character->moveBody(Ogre::Vector3(0.0f, characterSpecOf(*character).JUMPING_UP_BOUNCE, 0.0f));
    }
}

void LiftingUp::onEnter() {
    playAnimation(*character, 0, LIFTING_UP_ANIMATION);
    character->moveBody(Ogre::Vector3(0.0f, characterSpecOf(*character).LIFTING_UP_INITIAL_BOUNCE, 0.0f));
}

void LiftingUp::update(float) {
    if (isLayerFinished(*character, 0))
        end();
}

// On a ladder.

void ClimbingLadder::onEnter() {
    character->faceDirection(ladderFlag ? ladderFacing : -ladderFacing);
    character->setUpDirection(Ogre::Vector3::UNIT_Y);
}

void ClimbingLadder::update(float dt) {
    State* running = activeSubState();
    if (running == endingClimbingUpLadder || running == throwingSelfOver) {
        changeSubState(running, dt, false);
        if (!activeSubState())
            end();
        return;
    }
    if (running == climbingSwitch) {
        changeSubState(running, dt, false);
        if (!activeSubState()) {
            character->faceDirection(-ladderFacing);
            character->setUpDirection(Ogre::Vector3::UNIT_Y);
        }
        return;
    }
    if (!running && ladderFlag) {
        ladderFlag = false;
        changeSubState(climbingSwitch, dt, false);
    } else {
        const Ogre::Vector3 hold = ladderPosition + ladderFacing * character->getRadius();
        const Ogre::Vector3 position = character->getPosition();
        character->moveBody(Ogre::Vector3(hold.x - position.x, 0.0f, hold.z - position.z) * (LADDER_PULL * dt));
        const Ogre::Vector3& move = character->getAppliedMoveDirection();
        const float length = move.length();
        if (length <= LADDER_STILL_INPUT) {
            changeSubState(climbingLadderStill, dt, false);
        } else if (ladderFacing.dotProduct(move / length) < 0.0f) {
            changeSubState(climbingUpLadder, dt, false);
            // Over the top: a wall he collides with is vaulted, a roof walked onto.
            if (!activeSubState()) {
                const bool vault = ladderObject && ladderObject->collides();
                changeSubState(vault ? static_cast<State*>(throwingSelfOver) : endingClimbingUpLadder, dt, false);
            }
        } else {
            changeSubState(climbingDownLadder, dt, false);
            if (!activeSubState())
                end();
        }
    }
    if (character->isStunned() || character->isWounded())
        end();
}

void ClimbingUpLadder::onEnter() { playAnimation(*character, 0, LADDER_ANIMATION); }

void ClimbingUpLadder::update(float dt) {
    character->walk(Ogre::Vector3(0.0f, characterSpecOf(*character).CLIMBING_UP_LADDER * dt, 0.0f));
    if (character->getPosition().y >= topHeight)
        end();
}

void ClimbingDownLadder::onEnter() { playAnimation(*character, 0, LADDER_ANIMATION); }

void ClimbingDownLadder::update(float dt) {
    character->walk(Ogre::Vector3(0.0f, -characterSpecOf(*character).CLIMBING_DOWN_LADDER * dt, 0.0f));
    if (bottomHeight >= character->getPosition().y)
        end();
}

void ClimbingLadderStill::onEnter() { playAnimation(*character, 0, LADDER_STILL_ANIMATION); }

void ClimbingLadderStill::update(float dt) {
    character->moveBody(-character->getVelocity() *
                        (characterSpecOf(*character).CLIMBING_LADDER_STOPPING_OPPOSITESTEER_AMOUNT * dt));
}

void EndingClimbingUpLadder::onEnter() {
    playAnimation(*character, 0,
                  weaponAnimationOr(character->getCurrentWeapon(), WeaponSpec::STATE_ENDING_CLIMBING_UP_LADDER,
                                    LADDER_TOP_ANIMATION));
    character->setStaticObjectCollision(false);
    character->setUpDirection(Ogre::Vector3::UNIT_Y);
    character->moveBody(
        Ogre::Vector3(0.0f, characterSpecOf(*character).ENDING_CLIMBING_LADDER_INITIAL_BOUNCE, 0.0f));
}

void EndingClimbingUpLadder::update(float dt) {
    character->moveBody(character->getForward() *
                        (dt * characterSpecOf(*character).ENDING_CLIMBING_UP_LADDER_STEER_AMOUNT));
    catchUpWithGround(*character, LADDER_TOP_GROUND_CATCH_UP);
    if (isLayerFinished(*character, 0))
        end();
}

void EndingClimbingUpLadder::onExit() { character->setStaticObjectCollision(true); }

void ClimbingSwitch::onEnter() {
    playAnimation(*character, 0, SWITCH_ANIMATION);
    character->stopBody(false);
    character->moveBody(Ogre::Vector3(0.0f, characterSpecOf(*character).CLIMBING_SWITCH_INITIAL_BOUNCE, 0.0f));
    character->setStaticObjectCollision(false);
    character->setUpDirection(Ogre::Vector3::UNIT_Y);
}

void ClimbingSwitch::update(float dt) {
    const AnimationPlayer& player = character->getAnimationPlayer(0);
    const float timeLeft = player.timeLeft();
    // With no time left there is nothing to divide the way by: he stays.
    if (timeLeft > 0.0f) {
        const Ogre::Vector3 position = character->getPosition();
        const Ogre::Vector3 way(switchPosition.x - position.x, 0.0f, switchPosition.z - position.z);
        character->moveBody(way / timeLeft * (dt * characterSpecOf(*character).THROWING_SELF_OVER_STEER_AMOUNT));
        if (player.crossed(SWITCH_TURN_TIME))
            character->faceDirection(switchDirection);
    }
    if (player.crossed(SWITCH_END_TIME))
        end();
}

void ClimbingSwitch::onExit() { character->setStaticObjectCollision(true); }

}  // namespace FighterStates
