// A soldier who does not move: standing or crouching, against a wall, over
// a wall, and the vault over an obstacle.

#include "soldiers/FighterStatesStanding.h"

#include "config/CharacterSpec.h"
#include "core/RandomGenerator.h"
#include "definitions/WeaponSpec.h"
#include "items/Weapon.h"
#include "soldiers/Fighter.h"
#include "soldiers/FighterStateRoutines.h"
#include "soldiers/FighterStatesMoving.h"
#include "world/StaticObject.h"

namespace FighterStates {

namespace {

const int32_t VAULT_ANIMATION = 5;
// Below this dot of facing and aim the body turns to the aim at once.
const float TURN_BODY_DOT = 0.5f;
// A wall higher than this above him is one to lean against, not to face.
const float LOW_WALL_HEIGHT = 1.6f;
// As an angle, about 37 degrees to each side of the wall direction.
const float HIGH_WALL_AIM_COSINE = 0.8f;
// About 78 degrees to each side, so a low wall hardly limits the aim.
const float LOW_WALL_AIM_COSINE = 0.2f;
// Obstacles lower than this are fired over crouching.
const float CROUCH_OVER_WALL_HEIGHT = 0.8f;
// Move input longer than this takes him away from the wall.
const float OVER_WALL_LEAVE_INPUT = 0.1f;
const float VAULT_GROUND_CATCH_UP = 0.4f;

// The body keeps its facing unless the aim leaves it by more than 60
// degrees.
void followAim(Character& character, const Ogre::Vector3& aim) {
    Ogre::Vector3 facing = character.getForward();
    if (facing.dotProduct(aim) < TURN_BODY_DOT)
        facing = aim;
    character.setFacing(facing, aim);
}

}  // namespace

// Standing.

void Still::playHoldAnimation() {
    // casual chooses both this pose and the one he relaxes into later.
    const int32_t key = casual ? WeaponSpec::STATE_HOLD : WeaponSpec::STATE_HOLD_ON_WALL;
    playAnimation(*character, 0, weaponAnimationOr(character->getCurrentWeapon(), key, WEAPONLESS_HOLD_ANIMATION));
    // Cleared when he relaxes. While it is set, update does not restart the pose in each step of
    // firing.
    holdAnimationFresh = true;
}

// Drawn anew from the spec's range each time, so soldiers who stop together do not relax in step.
void Still::restartRelaxTimer() {
    const CharacterSpec& spec = characterSpecOf(*character);
    relaxTimer = randomRange(spec.STILL_RELAX_MIN_TIME, spec.STILL_RELAX_MAX_TIME);
}

void Still::onEnter() {
    playHoldAnimation();
    character->stopBody(false);
    // A minFireDot above -1 limits firing to a cone; its centre is fixed here, on entry.
    if (minFireDot > -1.0f)
        rememberedDirection = isShooting(*character) ? character->getFireDirectionXZ() : character->getAimDirection();
    restartRelaxTimer();
}

// Firing and throwing hold the weapon ready and restart the timer. Only without them does he
// follow the aim and, in time, relax.
void Still::update(float dt) {
    const bool shooting = isShooting(*character);
    if (shooting || character->isThrowingGrenade()) {
        if (!holdAnimationFresh)
            playHoldAnimation();
        restartRelaxTimer();
        if (shooting) {
            const Ogre::Vector3 direction = character->getFireDirectionXZ();
            if (minFireDot > -1.0f) {
                // Inside the cone only the aim moves and the body stays on the remembered
                // direction. A direction outside it is ignored and the last facing remains.
                if (direction.dotProduct(rememberedDirection) > minFireDot)
                    character->setFacing(rememberedDirection, direction);
            } else {
                character->faceDirection(direction);
            }
        } else {
            character->faceDirection(character->getGrenadeDirectionXZ());
        }
        // Leaves before the timer below, so he does not relax while firing or throwing.
        return;
    }
    if (character->isAimPressed())
        followAim(*character, character->getAimTargetDirectionXZ());
    // A negative timer means he has relaxed already, so the pose starts just once: 0.01 left with
    // a step of 0.03 gives -0.02 and plays it, and the next step skips this.
    if (relaxTimer >= 0.0f) {
        relaxTimer -= dt;
        if (relaxTimer < 0.0f) {
            holdAnimationFresh = false;
            // Without a weapon he keeps the pose he has.
            if (const Weapon* weapon = character->getCurrentWeapon())
                playAnimation(*character, 0,
                              weaponAnimationOr(
                                  weapon, casual ? WeaponSpec::STATE_HOLD_CASUAL : WeaponSpec::STATE_HOLD_ON_WALL, -1));
        }
    }
}

bool StillAgainstWall::isLowWall() const {
    const StaticObject* cover = character->getCoverObject();
    // Measured from his own position: a top at 3.0 with him at 1.5 leaves 1.5, a low wall. Having
    // no cover object counts as low too.
    return !cover || cover->getTopHeight() - character->getPosition().y < LOW_WALL_HEIGHT;
}

// Unless he is aiming, a high wall has him face along the wall direction and a low wall the
// opposite way. Without a cover object the facing stays as it is.
void StillAgainstWall::onEnter() {
    character->stopBody(false);
    const Weapon* weapon = character->getCurrentWeapon();
    int32_t animation = weaponAnimationOr(weapon, WeaponSpec::STATE_HOLD_ON_WALL, WEAPONLESS_HOLD_ANIMATION);
    if (character->hasCoverObject()) {
        const bool aiming = character->isAimPressed();
        if (!isLowWall()) {
            if (!aiming)
                character->faceDirection(character->getWallDirection());
            animation = weaponAnimationOr(weapon, WeaponSpec::STATE_STILL_AGAINST_WALL, WEAPONLESS_HOLD_ANIMATION);
        } else if (!aiming) {
            character->faceDirection(-character->getWallDirection());
        }
    }
    playAnimation(*character, 0, animation);
}

void StillAgainstWall::update(float) {
    if (!character->isAimPressed())
        return;
    const Ogre::Vector3& wall = character->getWallDirection();
    if (!isLowWall()) {
        // At a high wall only the side of the wall direction is open to the aim.
        turnAimWithinLimit(*character, wall, HIGH_WALL_AIM_COSINE);
        return;
    }
    // A low wall can be aimed over, so the cone lies on whichever side the aim target is.
    const bool outwards = character->getAimTargetDirectionXZ().dotProduct(wall) > 0.0f;
    turnAimWithinLimit(*character, outwards ? wall : -wall, LOW_WALL_AIM_COSINE);
}

// Crouching.

void CrouchStill::onEnter() {
    playAnimation(
        *character, 0,
        weaponAnimationOr(character->getCurrentWeapon(), WeaponSpec::STATE_CROUCHING, WEAPONLESS_CROUCHING_ANIMATION));
    character->stopBody(false);
    // Every exit has to undo this, which onExit does.
    character->setCrouching(true);
    // As in Still, the cone's centre is taken on entry, from the fire direction if he is already
    // shooting.
    if (minFireDot > -1.0f)
        rememberedDirection = isShooting(*character) ? character->getFireDirectionXZ() : character->getAimDirection();
}

// Without a cone he turns freely: straight to the fire direction, or with followAim while aiming.
// With one, both cases share the test at the end.
void CrouchStill::update(float) {
    Ogre::Vector3 direction;
    if (isShooting(*character)) {
        direction = character->getFireDirectionXZ();
        if (minFireDot <= -1.0f) {
            character->faceDirection(direction);
            return;
        }
    } else if (character->isAimPressed()) {
        direction = character->getAimTargetDirectionXZ();
        if (minFireDot <= -1.0f) {
            followAim(*character, direction);
            return;
        }
    } else {
        // Neither firing nor aiming: the facing is left alone, and direction, which holds no value
        // here, is not read.
        return;
    }
    if (direction.dotProduct(rememberedDirection) > minFireDot)
        character->setFacing(rememberedDirection, direction);
}

void CrouchStill::onExit() { character->setCrouching(false); }

void CrouchAgainstWall::onEnter() {
    playAnimation(
        *character, 0,
        weaponAnimationOr(character->getCurrentWeapon(), WeaponSpec::STATE_CROUCHING, WEAPONLESS_CROUCHING_ANIMATION));
    character->stopBody(false);
    character->setCrouching(true);
}

void CrouchAgainstWall::update(float) {
    // The cover may be gone while he is still in this state; he then keeps his facing.
    if (!character->hasCoverObject())
        return;
    // Without aiming he turns to the wall direction, whatever the height of the wall.
    if (!character->isAimPressed())
        character->faceDirection(character->getWallDirection());
    else
        turnAimWithinLimit(*character, character->getWallDirection(), LOW_WALL_AIM_COSINE);
}

void CrouchAgainstWall::onExit() { character->setCrouching(false); }

// Over a wall.

void ShootingOverWall::onEnter() {
    actions->callEnter();
    const Weapon* weapon = character->getCurrentWeapon();
    // A weapon that cannot be fired standing keeps to a narrower cone.
    const float cone = !weapon || weapon->canShootStanding() ? 0.0f : 0.8f;
    // Set before update starts either child, since both read minFireDot in onEnter. Even 0 is
    // above -1, so a cone is in force: 90 degrees to each side, or about 37 with 0.8.
    crouchStill->minFireDot = cone;
    still->minFireDot = cone;
}

void ShootingOverWall::update(float dt) {
    // wallHeight was set by Root before entry. A height of 0.5 crouches, exactly 0.8 stands.
    State* stance = wallHeight < CROUCH_OVER_WALL_HEIGHT ? static_cast<State*>(crouchStill) : still;
    // Compared before the change; afterwards the stance would be the active one and the pose would
    // not be refreshed.
    const bool changed = stance != activeSubState();
    changeSubState(stance, dt, false);
    if (changed)
        character->refreshPose(true);
    actions->callUpdate(dt);
    // Root keeps this state running until it ends itself, so every wish to do something else has
    // to be noticed here. An action that forbids moving delays it.
    if (actions->mayMove() &&
        (character->isReloadPressed() || character->isJumpPressed() || character->isCallPressed() ||
         character->isStabPressed() || character->isGrenadePressed() || character->needsWeaponChange() ||
         !character->isFirePressed() || character->getAppliedMoveDirection().length() > OVER_WALL_LEAVE_INPUT))
        end();
    // Being stunned does not wait for the action to finish.
    if (character->isStunned())
        end();
}

void ShootingOverWall::onExit() { actions->callExit(); }

// The vault.

void ThrowingSelfOver::onEnter() {
    playAnimation(*character, 0, VAULT_ANIMATION);
    // A single lift at the start; update adds the steady forward and upward movement.
    character->moveBody(Ogre::Vector3(0.0f, characterSpecOf(*character).THROWING_SELF_OVER_INITIAL_BOUNCE, 0.0f));
    // Lets the body pass through the obstacle instead of being stopped by it. It must come back
    // on, or he would walk through walls afterwards.
    character->setStaticObjectCollision(false);
    character->setUpDirection(Ogre::Vector3::UNIT_Y);
}

void ThrowingSelfOver::update(float dt) {
    const CharacterSpec& spec = characterSpecOf(*character);
    character->moveBody((character->getForward() * spec.THROWING_SELF_OVER_STEER_AMOUNT +
                         Ogre::Vector3::UNIT_Y * spec.THROWING_SELF_OVER_LIFT_UP) *
                        dt);
    // After the move, so the correction works with the height reached in this step.
    catchUpWithGround(*character, VAULT_GROUND_CATCH_UP);
    if (isLayerFinished(*character, 0))
        end();
}

// Done on exit rather than at the end of the animation, so collision returns when the vault is
// left for another reason too.
void ThrowingSelfOver::onExit() { character->setStaticObjectCollision(true); }

}  // namespace FighterStates
