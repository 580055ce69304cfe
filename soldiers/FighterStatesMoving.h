#pragma once

#include "soldiers/FighterStates.h"
#include "soldiers/FighterStatesActions.h"

#include <OgreVector.h>

#include <cstdint>

class Character;
class Weapon;

// On the ground: the walking, running and crouch-moving states, the state
// that chooses among them and the resting states, and the facing routines.
namespace FighterStates {

class CrouchAgainstWall;
class CrouchStill;
class Still;
class StillAgainstWall;

// The facing routines the moving and resting states share.
// The ground-plane direction to the fire target when shooting, else to the
// aim target when aiming, else to the grenade target.
Ogre::Vector3 intendedFacingDirection(const Character& character);
// Not aiming: faces the direction. Aiming: the body faces it and the aim
// may leave it by at most acos(minCosine).
void turnAimWithinLimit(Character& character, const Ogre::Vector3& direction, float minCosine);
// The body along the step; shooting or throwing keeps the aim on the
// target, aiming alone within the limit.
void applyMovementFacing(Character& character, const Ogre::Vector3& direction, float minCosine);
// The weapon's animation for the state key, the fallback without a weapon.
int32_t weaponAnimationOr(const Weapon* weapon, int32_t stateKey, int32_t fallbackId);

class WalkingForwards : public PlainState {
public:
    WalkingForwards(Fighter* fighter) : PlainState(fighter, 4) {}
    void onEnter() override;
    void update(float dt) override;
};

class WalkingBackwards : public PlainState {
public:
    WalkingBackwards(Fighter* fighter) : PlainState(fighter, 4) {}
    void onEnter() override;
    void update(float dt) override;
};

class Walking : public FighterState {
public:
    Walking(Fighter* fighter);
    void update(float dt) override;

    WalkingForwards* walkingForwards;
    WalkingBackwards* walkingBackwards;
    float footstepTimer = 0.0f;
};

class Running : public PlainState {
public:
    Running(Fighter* fighter) : PlainState(fighter, 6) {}
    void onEnter() override;
    void update(float dt) override;
    // Below the walk threshold of the speed ratio the soldier runs with the
    // walking animation and footsteps.
    void updateAnimation(float dt, float ratio);

    float footstepTimer = 0.0f;
};

class CrouchForwards : public PlainState {
public:
    CrouchForwards(Fighter* fighter) : PlainState(fighter, 5) {}
    void onEnter() override;
    void update(float dt) override;
};

class CrouchBackwards : public PlainState {
public:
    CrouchBackwards(Fighter* fighter) : PlainState(fighter, 5) {}
    void onEnter() override;
    void update(float dt) override;
};

class CrouchMoving : public FighterState {
public:
    CrouchMoving(Fighter* fighter);
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    CrouchForwards* crouchForwards;
    CrouchBackwards* crouchBackwards;
};

class Stopping : public PlainState {
public:
    Stopping(Fighter* fighter) : PlainState(fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
};

class OnGround : public WithActionsRoot, public OnGroundActionsRoot::Listener {
public:
    OnGround(Fighter* fighter);
    // The movement state restarts in the next update.
    void onWeaponChanged() override { forceReenter = true; }
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
    // Keeps or drops the wall the soldier touches and slides input that
    // pushes into it along the wall.
    void updateWallContact();

    Walking* walking;
    Running* running;
    Still* still;
    StillAgainstWall* stillAgainstWall;
    CrouchStill* crouchStill;
    CrouchAgainstWall* crouchAgainstWall;
    CrouchMoving* crouchMoving;
    Stopping* stopping;
    OnGroundActionsRoot* actions;
    float grenadeWarningTimer = 0.0f;
    bool forceReenter = false;

protected:
    State* actionsRoot() const override { return actions; }

private:
    State* chooseMovement();
    void keepOnGround();
    void warnAboutGrenades(float dt);
};

}  // namespace FighterStates
