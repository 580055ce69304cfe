// On the ground: choosing how the soldier moves or rests, keeping him on
// the ground and at walls, and the walking, running and crouch-moving
// states with the facing routines they share with the resting states.

#include "soldiers/FighterStatesMoving.h"

#include "config/CharacterSpec.h"
#include "config/TextTable.h"
#include "core/geometry/Directions.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "game/facets/GameServices.h"
#include "items/Grenade.h"
#include "items/Weapon.h"
#include "soldiers/Fighter.h"
#include "soldiers/FighterStateRoutines.h"
#include "soldiers/FighterStatesStanding.h"
#include "world/BlockGrid.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace FighterStates {

namespace {

// The soldier model's own animations.
const int32_t ANIMATION_WALKING_BACKWARDS = 4;
// These ids are used only when the soldier has no weapon or the weapon has no specification;
// otherwise the weapon picks.
const int32_t ANIMATION_CROUCH_BACKWARDS = 21;
const int32_t ANIMATION_HOLD = 43;
const int32_t ANIMATION_RUNNING = 60;
const int32_t ANIMATION_CROUCH_FORWARDS = 61;

// The dead zone around sideways that keeps the current leg direction.
const float FORWARDS_HYSTERESIS = 0.05f;
// The cones are cosines, so a larger value is a tighter limit: 0.5 lets the aim leave the body by
// 60 degrees, 0.8 by about 37.
const float WALKING_AIM_CONE = 0.5f;
const float CROUCHED_AIM_CONE = 0.8f;
const float RUNNING_AIM_CONE = 0.8f;
const float UPHILL_SLOWDOWN = 5.0f;
const float STOPPING_STILL_STEP = 0.01f;
const float FOOTSTEP_SPEED_SQUARED = 0.001f;

const float WALL_MIN_HEIGHT = 0.1f;
// Contact reaches 2 percent past the body radius, so a soldier standing exactly one radius from
// the face still counts as touching: radius 0.5 reaches 0.51.
const float WALL_CONTACT_SLACK = 1.02f;
// Marks an axis with no face in range; it is larger than any reach, so that axis cannot pass the
// contact test.
const float WALL_FAR = 100000.0f;
const float UP_BIAS = 1.4f;

const float GRENADE_NOTICE_RANGE = 15.0f;
const float GRENADE_MOVING_SPEED = 0.01f;
const float GRENADE_ROLLING_SPEED = 0.1f;
const float GRENADE_APPROACH = -0.3f;
const float GRENADE_RESTING_SPEED = 0.05f;
const float GRENADE_CLOSE_RANGE = 6.0f;

// A vector too short to normalise comes back unchanged, so later dot products with it are close to
// 0 instead of undefined.
Ogre::Vector3 unitOrAsIs(const Ogre::Vector3& v) {
    return v.length() > 1e-8f ? v.normalisedCopy() : v;
}

Ogre::Vector3 unitXZ(const Ogre::Vector3& v) {
    return unitOrAsIs(Ogre::Vector3(v.x, 0.0f, v.z));
}

// Forwards while the intended facing lies ahead of the input, with a dead
// zone around sideways that keeps the current choice.
bool keepsForwards(const Character& character, bool forwardsNow) {
    // At d = -0.03 a soldier already going forwards stays so, and one going backwards stays
    // backwards, which stops the legs flickering when he aims sideways. Without input d is 0 and
    // the current choice also holds.
    const float d = intendedFacingDirection(character).dotProduct(unitOrAsIs(character.getAppliedMoveDirection()));
    return forwardsNow ? d >= -FORWARDS_HYSTERESIS : d > FORWARDS_HYSTERESIS;
}

// -1 or 1 near the low or high face along one local axis (with the
// distance to it), else 0.
int32_t wallSide(float value, float low, float high, float margin, float& distance) {
    // The low face is tested first, so with a margin over half the width it would win in the
    // middle too; the caller shrinks the margin to prevent that. The distance is left untouched
    // when 0 is returned, so it must be preset.
    if (value < low + margin) {
        distance = std::fabs(value - low);
        return -1;
    }
    if (value > high - margin) {
        distance = std::fabs(value - high);
        return 1;
    }
    return 0;
}

// Uses the applied direction, not the raw input, so the slide along a wall set by
// updateWallContact carries into every step.
Ogre::Vector3 inputStep(const Character& character, float dt, float amount) {
    return dt * amount * character.getAppliedMoveDirection();
}

}  // namespace

// Shared facing routines.

Ogre::Vector3 intendedFacingDirection(const Character& character) {
    if (character.isTriggerOrFirePressed())
        return character.getFireDirectionXZ();
    if (character.isAimPressed())
        return character.getAimTargetDirectionXZ();
    return character.getGrenadeDirectionXZ();
}

void turnAimWithinLimit(Character& character, const Ogre::Vector3& direction, float minCosine) {
    if (!character.isAimPressed()) {
        character.faceDirection(direction);
        return;
    }
    const Ogre::Vector3 body = groundPlaneDirection(direction);
    character.setFacing(direction, turnTowardsLimited(body, character.getAimTargetDirectionXZ(), minCosine));
}

void applyMovementFacing(Character& character, const Ogre::Vector3& direction, float minCosine) {
    const bool shooting = isShooting(character);
    const bool throwing = character.isThrowingGrenade();
    // Shooting and throwing come first because they must point at the target itself; minCosine is
    // ignored here and the aim may leave the body by any angle.
    if (shooting || throwing)
        character.setFacing(direction, intendedFacingDirection(character));
    else if (character.isAimPressed())
        turnAimWithinLimit(character, direction, minCosine);
    else
        character.faceDirection(direction);
}

// A weapon without a specification is treated like no weapon, so callers may pass null.
int32_t weaponAnimationOr(const Weapon* weapon, int32_t stateKey, int32_t fallbackId) {
    return weapon && weapon->getSpec() ? weapon->getSpec()->pickAnimation(stateKey) : fallbackId;
}

// On the ground.

void OnGround::onEnter() {
    grenadeWarningTimer = 0.0f;
    forceReenter = false;
    // The actions run beside the movement sub-state and not as one, so enter, update and exit must
    // each be passed on by hand.
    actions->callEnter();
}

void OnGround::onExit() {
    actions->callExit();
}

void OnGround::update(float dt) {
    actions->callUpdate(dt);
    // This must precede chooseMovement, which reads both things it may change: the cover object
    // and the applied direction. During a stab the contact is not re-examined, so the cover object
    // is kept.
    if (character->getCoverObject() && !character->isStabbing())
        updateWallContact();
    changeSubState(chooseMovement(), dt, forceReenter);
    keepOnGround();
    warnAboutGrenades(dt);
    forceReenter = false;
}

State* OnGround::chooseMovement() {
    const Fighter& c = *character;
    const CharacterSpec& spec = characterSpecOf(c);
    const Weapon* weapon = c.getCurrentWeapon();
    const bool trigger = c.isTriggerOrFirePressed();
    const bool firing = weapon && (weapon->canShootStanding() || weapon->canShootCrouching()) && trigger;
    // A weapon that can only be fired crouched brings the soldier down while the trigger is held,
    // even without the crouch key.
    const bool crouch =
        c.isCrouchPressed() || (weapon && !weapon->canShootStanding() && weapon->canShootCrouching() && trigger);
    const Ogre::Vector3 applied = c.getAppliedMoveDirection();
    const Ogre::Vector3 velocity = c.getVelocity();

    if (applied.length() > spec.MOVING_INPUTSTEER_THRESHOLD) {
        if (Ogre::Vector3(velocity.x, 0.0f, velocity.z).length() > spec.STOPPING_VELOCITY_THRESHOLD) {
            // Input against the current motion brakes first: velocity (1, 0, 0) with input (-1, 0,
            // 0) gives -1. Exactly sideways gives 0 and moves on.
            if (unitXZ(velocity).dotProduct(unitXZ(applied)) < 0.0f)
                return stopping;
            // Tested before firing and running, so a reload or throw keeps the soldier moving but
            // overrides the run key.
            if (c.isThrowingGrenade() || c.isReloading())
                return crouch ? static_cast<State*>(crouchMoving) : walking;
            // Firing while crouched pins him in place despite the input; firing upright slows him
            // to a walk.
            if (firing)
                return crouch ? static_cast<State*>(crouchStill) : walking;
            if (c.isRunPressed())
                return crouch ? static_cast<State*>(crouchMoving) : running;
            return crouch ? static_cast<State*>(crouchMoving) : walking;
        }
        // Below the speed threshold the run key is not consulted, so a run from standstill begins
        // as a walk and changes over once he has speed.
        if (!crouch)
            return walking;
        return firing ? static_cast<State*>(crouchStill) : crouchMoving;
    }
    if (velocity.length() > spec.STOPPING_VELOCITY_THRESHOLD)
        return crouch ? static_cast<State*>(crouchStill) : stopping;
    // The wall poses are only for an idle soldier with a cover object; any of these activities
    // takes the ordinary resting states.
    if (firing || c.isThrowingGrenade() || c.isReloading() || c.isStabbing() || !c.getCoverObject())
        return crouch ? static_cast<State*>(crouchStill) : still;
    return crouch ? static_cast<State*>(crouchAgainstWall) : stillAgainstWall;
}

void OnGround::keepOnGround() {
    Fighter& c = *character;
    // Moves him by just the height gap: contact at 2.0 and position at 2.3 gives -0.3.
    c.moveBody(Ogre::Vector3(0.0f, c.getGroundContactPoint().y - c.getPosition().y, 0.0f));
    c.stopBody(true);
    // The bias keeps him mostly upright: on a 45 degree slope he leans about 19 degrees. It also
    // gives a straight up direction if the normal is zero.
    c.setUpDirection(unitOrAsIs(c.getGroundNormal() + UP_BIAS * Ogre::Vector3::UNIT_Y));
}

void OnGround::warnAboutGrenades(float dt) {
    // Zero still counts as waiting, so after entering, the first update only takes the timer below
    // zero and the search starts with the next. It then repeats each update until a warning is
    // spoken.
    if (grenadeWarningTimer >= 0.0f) {
        grenadeWarningTimer -= dt;
        return;
    }
    Fighter& c = *character;
    GameServices* game = c.getGame();
    CharacterSpec* spec = c.getCharacterSpec();
    if (!game || !spec)
        return;
    const Ogre::Vector3 position = c.getPosition();
    for (Grenade* grenade : game->getRegistry().getGrenades()) {
        const GrenadeSpec* grenadeSpec = grenade ? grenade->getSpec() : nullptr;
        // The alerted mark sits on the grenade, so one soldier's warning silences the others. His
        // own grenades are skipped.
        if (!grenadeSpec || !grenade->isArmed() || grenade->isAlerted() || !grenade->getThrower() ||
            grenadeSpec->tags.empty() || grenade->getThrower() == c.getPerson())
            continue;
        const Ogre::Vector3 delta(grenade->getPosition().x - position.x, 0.0f, grenade->getPosition().z - position.z);
        // Adds the two axis distances, which is never less than the straight line: 10 and 10 make
        // 20 and are out of range, though the grenade is about 14.1 away.
        const float distance = std::fabs(delta.x) + std::fabs(delta.z);
        if (!(distance < GRENADE_NOTICE_RANGE))
            continue;
        const Ogre::Vector3& velocity = grenade->getVelocity();
        const float speed = Ogre::Vector2(velocity.x, velocity.z).length();
        // A grenade at a complete standstill or behind the aim direction gives no warning; the
        // resting case below therefore covers speeds between 0.01 and 0.05.
        if (!(speed > GRENADE_MOVING_SPEED) || !(delta.dotProduct(c.getAimDirection()) > 0.0f))
            continue;
        // The offset points from soldier to grenade, so a negative product means it is coming
        // closer. Offset (4, 0) and velocity (-0.2, 0) give -0.8 and count; from offset (1, 0) the
        // same speed gives -0.2 and does not.
        const bool approaching =
            speed > GRENADE_ROLLING_SPEED && delta.x * velocity.x + delta.z * velocity.z < GRENADE_APPROACH;
        const bool restingClose = speed < GRENADE_RESTING_SPEED && distance < GRENADE_CLOSE_RANGE;
        if (!approaching && !restingClose)
            continue;
        // The address is used after the loop, so getRandom has to return a reference to a stored
        // string, not a temporary. The first tag with words wins.
        const std::string* line = nullptr;
        for (const std::string& tag : grenadeSpec->tags) {
            const std::string& text = spec->texts.getRandom("grenade alert, grenade tag = " + tag);
            if (!text.empty()) {
                line = &text;
                break;
            }
        }
        // A grenade nobody has words for stays unmarked.
        if (!line)
            continue;
        c.say(*line);
        grenade->setAlerted(true);
        game->getBlockGrid().addCombatEvent(position, c.getWorldBlock(), c.getFactionId(), -1);
        grenadeWarningTimer = spec->WARN_ABOUT_GRENADES_TIME;
        return;
    }
}

void OnGround::updateWallContact() {
    Fighter& c = *character;
    StaticObject* object = c.getCoverObject();
    if (object && object->getShapeType() == StaticObject::SHAPE_BOX && object->isIntact() &&
        object->getTopHeight() > c.getGroundContactPoint().y + WALL_MIN_HEIGHT) {
        // In the object's own space the box is aligned with the axes, so each face needs only a
        // comparison on one coordinate.
        const Ogre::Vector3 p = object->getInverseTransform() * c.getPosition();
        const Ogre::AxisAlignedBox& box = object->getLocalBox();
        const Ogre::Vector3& low = box.getMinimum();
        const Ogre::Vector3& high = box.getMaximum();
        const float h = std::min((high.x - low.x) / 2.0f, (high.z - low.z) / 2.0f);
        float r = c.getRadius();
        // Keeps the two edge zones of a thin box apart: half width 0.3 with radius 0.5 gives a
        // margin of 0.12, leaving a middle from -0.18 to 0.18.
        if (h < r)
            r = h * 0.4f;
        float distanceX = WALL_FAR;
        float distanceZ = WALL_FAR;
        const int32_t sideX = wallSide(p.x, low.x, high.x, r, distanceX);
        const int32_t sideZ = wallSide(p.z, low.z, high.z, r, distanceZ);
        const float reach = c.getRadius() * WALL_CONTACT_SLACK;
        // One face only: a corner or the inside is no contact.
        if ((reach > distanceX || reach > distanceZ) && (sideX == 0) != (sideZ == 0)) {
            const Ogre::Vector3 local(float(sideX), 0.0f, float(sideZ));
            // The local vector points out of the touched face; the rotation brings it back to
            // world space.
            const Ogre::Vector3 normal = object->getOrientation() * local;
            c.setWallDirection(normal);
            const Ogre::Vector3& move = c.getMoveDirection();
            // Starts from the raw input, so slides do not build up over updates. With normal (1,
            // 0, 0), input (-0.6, 0, 0.8) becomes (0, 0, 0.8). Input leading away from the wall is
            // left alone, and the length test avoids normalising zero.
            if (move.length() > 0.001f && normal.dotProduct(move.normalisedCopy()) < 0.0f) {
                const Ogre::Vector3 along = perpendicularXZ(normal);
                c.setAppliedMoveDirection(along * move.dotProduct(along));
            }
            return;
        }
    }
    // Reached whenever one of the contact conditions fails; without a cover object chooseMovement
    // no longer picks the wall poses.
    c.setCoverObject(nullptr);
    c.setWallDirection(Ogre::Vector3::UNIT_X);
}

// Walking.

void Walking::update(float dt) {
    Fighter& c = *character;
    State* child = walkingForwards;
    // Walking backwards needs a weapon as well as a target to face; otherwise he turns into his
    // direction of travel.
    if (c.getCurrentWeapon() && (isShooting(c) || c.isThrowingGrenade() || c.isAimPressed()))
        child = keepsForwards(c, activeSubState() == walkingForwards) ? static_cast<State*>(walkingForwards)
                                                                      : walkingBackwards;
    changeSubState(child, dt, false);
    // Compares the square, so the limit is a speed of about 0.03. Below it the timer pauses and
    // resumes where it stopped.
    if (c.getVelocity().squaredLength() > FOOTSTEP_SPEED_SQUARED) {
        footstepTimer -= dt;
        if (footstepTimer < 0.0f) {
            footstepTimer = characterSpecOf(c).WALK_FOOTSTEP_INTERVAL;
            c.playFootstep();
        }
    }
}

void WalkingForwards::onEnter() {
    playAnimation(*character, 0, weaponAnimationOr(character->getCurrentWeapon(), WeaponSpec::STATE_WALKING,
                                                characterSpecOf(*character).weaponlessWalkingAnimationId));
}

void WalkingForwards::update(float dt) {
    const Ogre::Vector3 step = inputStep(*character, dt, characterSpecOf(*character).WALKING_STEER_AMOUNT);
    character->walk(step);
    applyMovementFacing(*character, step, WALKING_AIM_CONE);
}

void WalkingBackwards::onEnter() {
    playAnimation(*character, 0,
                  weaponAnimationOr(character->getCurrentWeapon(), WeaponSpec::STATE_WALKING_BACKWARDS,
                                    ANIMATION_WALKING_BACKWARDS));
}

void WalkingBackwards::update(float dt) {
    const Ogre::Vector3 step = inputStep(*character, dt, characterSpecOf(*character).WALKING_STEER_AMOUNT);
    character->walk(step);
    // The body faces against the step, so he backs away while the aim stays towards the target.
    applyMovementFacing(*character, -step, WALKING_AIM_CONE);
}

// Crouch-moving.

void CrouchMoving::onEnter() {
    // Held by the parent, so switching between the forwards and backwards child does not touch the
    // flag.
    character->setCrouching(true);
}

void CrouchMoving::onExit() {
    character->setCrouching(false);
}

void CrouchMoving::update(float dt) {
    Fighter& c = *character;
    State* child = crouchForwards;
    if (isShooting(c) || c.isThrowingGrenade() || c.isAimPressed())
        child = keepsForwards(c, activeSubState() == crouchForwards) ? static_cast<State*>(crouchForwards)
                                                                     : crouchBackwards;
    changeSubState(child, dt, false);
}

void CrouchForwards::onEnter() {
    playAnimation(
        *character, 0,
        weaponAnimationOr(character->getCurrentWeapon(), WeaponSpec::STATE_CROUCH_MOVING, ANIMATION_CROUCH_FORWARDS));
}

void CrouchForwards::update(float dt) {
    const Fighter& c = *character;
    const CharacterSpec& spec = characterSpecOf(c);
    const bool busy = c.isReloading() || isShooting(c) || c.isThrowingGrenade() || c.isStabbing();
    const Ogre::Vector3 step =
        inputStep(c, dt, busy ? spec.CROUCH_WALKING_DOING_SOMETHING_STEER_AMOUNT : spec.CROUCH_WALKING_STEER_AMOUNT);
    character->walk(step);
    applyMovementFacing(*character, step, CROUCHED_AIM_CONE);
}

void CrouchBackwards::onEnter() {
    playAnimation(*character, 0,
                  weaponAnimationOr(character->getCurrentWeapon(), WeaponSpec::STATE_CROUCH_MOVING_BACKWARDS,
                                    ANIMATION_CROUCH_BACKWARDS));
}

void CrouchBackwards::update(float dt) {
    const Fighter& c = *character;
    const CharacterSpec& spec = characterSpecOf(c);
    // Unlike the forwards case, aiming alone already selects the busy steering amount here.
    const bool busy =
        c.isReloading() || isShooting(c) || c.isThrowingGrenade() || c.isStabbing() || c.isAimPressed();
    const Ogre::Vector3 step =
        inputStep(c, dt, busy ? spec.CROUCH_WALKING_DOING_SOMETHING_STEER_AMOUNT : spec.CROUCH_WALKING_STEER_AMOUNT);
    character->walk(step);
    applyMovementFacing(*character, -step, CROUCHED_AIM_CONE);
}

// Running.

void Running::onEnter() {
    // Ratio 1 stands for full speed until a real step has been measured, and a dt of 0 leaves the
    // footstep timer as it was.
    updateAnimation(0.0f, 1.0f);
}

void Running::update(float dt) {
    Fighter& c = *character;
    Ogre::Vector3 step = inputStep(c, dt, characterSpecOf(c).RUNNING_STEER_AMOUNT);
    const float climb = c.getVelocity().y;
    // A climb of 0.1 halves the step (1 - 5 * 0.1) and one of 0.2 cancels it.
    if (climb > 0.0f)
        step *= 1.0f - UPHILL_SLOWDOWN * climb;
    float moved = 0.0f;
    c.walk(step, &moved);
    // Compares the distance covered with the distance wanted: 0.03 of 0.1 gives 0.3, as when
    // something blocks him. A step near zero is skipped to avoid dividing by it, and the animation
    // stays as it is.
    if (step.squaredLength() >= 1e-12f)
        updateAnimation(dt, std::min(std::max(moved / step.length(), 0.0f), 1.0f));
    // Has no branch for shooting or throwing, because chooseMovement sends those to walking or the
    // crouched states.
    turnAimWithinLimit(c, step, RUNNING_AIM_CONE);
}

void Running::updateAnimation(float dt, float ratio) {
    Fighter& c = *character;
    const CharacterSpec& spec = characterSpecOf(c);
    const float threshold = spec.USE_WALK_ANIMATION_INSTEAD_OF_RUN_SPEED_THRESHOLD;
    const Weapon* weapon = c.getCurrentWeapon();
    const int32_t key = ratio >= threshold
                            ? weaponAnimationOr(weapon, WeaponSpec::STATE_RUNNING, ANIMATION_RUNNING)
                            : weaponAnimationOr(weapon, WeaponSpec::STATE_WALKING, spec.weaponlessWalkingAnimationId);
    const int32_t id = spec.pickAnimationId(key);
    // This runs on nearly every update, so the animation is set only when the id differs from the
    // one playing.
    if (id != c.getAnimationPlayer(0).animation())
        c.setAnimation(0, id);
    footstepTimer -= dt;
    if (footstepTimer < 0.0f) {
        // Uses the same threshold as the animation, so the sounds keep the rhythm of the legs
        // shown.
        footstepTimer = ratio < threshold ? spec.WALK_FOOTSTEP_INTERVAL : spec.RUN_FOOTSTEP_INTERVAL;
        c.playFootstep();
    }
}

// Stopping.

void Stopping::onEnter() {
    playAnimation(*character, 0,
                  weaponAnimationOr(character->getCurrentWeapon(), WeaponSpec::STATE_HOLD, ANIMATION_HOLD));
}

void Stopping::update(float dt) {
    Fighter& c = *character;
    const CharacterSpec& spec = characterSpecOf(c);
    Ogre::Vector3 step = inputStep(c, dt, spec.WALKING_STEER_AMOUNT);
    c.walk(step);
    // The push back is proportional to the velocity, so braking is strong at first and fades as he
    // slows.
    c.moveBody(dt * spec.STOPPING_OPPOSITESTEER_AMOUNT * -c.getVelocity());
    // The step already contains dt and the steering amount, so this limit applies to the distance
    // in one update and not to the raw input.
    const bool still = step.length() < STOPPING_STILL_STEP;
    // So short a step gives no usable direction, so he keeps facing the way he already does.
    if (still)
        step = c.getForward();
    // While input still steers him, aiming alone does not turn the upper body away from the step;
    // it counts only once he is still.
    if (isShooting(c) || c.isThrowingGrenade() || (still && c.isAimPressed()))
        applyMovementFacing(c, step, WALKING_AIM_CONE);
    else
        c.faceDirection(step);
}

}  // namespace FighterStates
