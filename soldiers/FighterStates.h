#pragma once

#include "soldiers/AnimationControlHandler.h"
#include "soldiers/CharacterState.h"
#include "world/StaticObject.h"

#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>

class Character;
class Fighter;
class Vehicle;
class Weapon;

// The soldier's action tree. Each state's place in its parent's list is its
// index on the wire; states that carry more than the active path write their
// own fields before it, and the movement states write their actions root
// after it.
namespace FighterStates {

using FighterState = CharacterState<Fighter>;

// A state with no fields of its own and no children.
class PlainState : public FighterState {
public:
    PlainState(GameServices* game, Fighter* fighter, int32_t flagIndex) : FighterState(game, fighter, flagIndex) {}
};

// Actions.

class NoAction : public PlainState {
public:
    NoAction(GameServices* game, Fighter* fighter) : PlainState(game, fighter, -1) {}
};

class NoActionHiddenWeapon : public PlainState {
public:
    NoActionHiddenWeapon(GameServices* game, Fighter* fighter) : PlainState(game, fighter, -1) {}
    void onEnter() override;
    void onExit() override;
};

class NoActionWithAuxiliaryAnimation : public PlainState {
public:
    NoActionWithAuxiliaryAnimation(GameServices* game, Fighter* fighter) : PlainState(game, fighter, 3) {}
    void onEnter() override;
    void onExit() override;
};

class Firing : public PlainState {
public:
    Firing(GameServices* game, Fighter* fighter) : PlainState(game, fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    int32_t shotsFired = 0;
    bool shotTaken = false;

private:
    void shoot(float dt, bool lastOfBurst);
};

class Cycling : public PlainState {
public:
    Cycling(GameServices* game, Fighter* fighter) : PlainState(game, fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

class CelebrateFiring : public PlainState {
public:
    CelebrateFiring(GameServices* game, Fighter* fighter) : PlainState(game, fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

class Using : public PlainState, public AnimationControlHandler {
public:
    Using(GameServices* game, Fighter* fighter) : PlainState(game, fighter, 18) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
    void handleEvents(const std::vector<AnimationControl>& events, const Animation& animation, float time,
                      float dt) override;

    float placementTimer = 0.0f;
};

// A weapon in use; once read from the wire its trigger counts as held.
class Shooting : public FighterState {
public:
    Shooting(GameServices* game, Fighter* fighter, bool overWall);
    void unserialize(std::istream& stream, bool skip) override;
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
    // Fire let go, or reload asked for.
    bool wantsToStop() const;

    Firing* firing;
    Cycling* cycling;
    Using* usingItem;
    CelebrateFiring* celebrateFiring;
    bool overWall;
};

class ReloadingMagazine : public PlainState, public AnimationControlHandler {
public:
    ReloadingMagazine(GameServices* game, Fighter* fighter) : PlainState(game, fighter, 8) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
    void handleEvents(const std::vector<AnimationControl>& events, const Animation& animation, float time,
                      float dt) override;
};

class ReloadingOneAtATime : public PlainState, public AnimationControlHandler {
public:
    ReloadingOneAtATime(GameServices* game, Fighter* fighter) : PlainState(game, fighter, 8) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
    void handleEvents(const std::vector<AnimationControl>& events, const Animation& animation, float time,
                      float dt) override;

    bool magazineFull = false;
};

class Reloading : public FighterState {
public:
    Reloading(GameServices* game, Fighter* fighter);
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    ReloadingMagazine* reloadingMagazine;
    ReloadingOneAtATime* reloadingOneAtATime;
    State* chosenReload = nullptr;
};

class ThrowingGrenadeUpside : public PlainState, public AnimationControlHandler {
public:
    ThrowingGrenadeUpside(GameServices* game, Fighter* fighter) : PlainState(game, fighter, 7) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
    void handleEvents(const std::vector<AnimationControl>& events, const Animation& animation, float time,
                      float dt) override;

    Ogre::Vector3 throwTarget = Ogre::Vector3::ZERO;
};

class SwingingKnife : public PlainState, public AnimationControlHandler {
public:
    SwingingKnife(GameServices* game, Fighter* fighter, bool hides)
        : PlainState(game, fighter, 10), hideWeapon(hides) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
    void handleEvents(const std::vector<AnimationControl>& events, const Animation& animation, float time,
                      float dt) override;

    bool hideWeapon;
};

class StabbingWithWeapon : public PlainState, public AnimationControlHandler {
public:
    StabbingWithWeapon(GameServices* game, Fighter* fighter) : PlainState(game, fighter, 10) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
    void handleEvents(const std::vector<AnimationControl>& events, const Animation& animation, float time,
                      float dt) override;
};

// Owns its two ways of stabbing outside the sub-state list: they have no
// index and no path name.
class Stabbing : public FighterState {
public:
    Stabbing(GameServices* game, Fighter* fighter);
    ~Stabbing() override;
    void update(float dt) override;
    void onExit() override;

    SwingingKnife* swingingKnife;
    StabbingWithWeapon* stabbingWithWeapon;
};

class ChangingWeapon : public FighterState {
public:
    ChangingWeapon(GameServices* game, Fighter* fighter) : FighterState(game, fighter, 9) {}
    void serialize(std::ostream& stream) override;
    void unserialize(std::istream& stream, bool skip) override;
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    bool afterUse = false;
    bool bringingIn = false;
};

class OnGroundActionsRoot : public FighterState {
public:
    // Told when the soldier has taken another weapon in hand.
    class Listener {
    public:
        virtual void onWeaponChanged() = 0;

    protected:
        ~Listener() = default;
    };

    OnGroundActionsRoot(GameServices* game, Fighter* fighter);
    void setListener(Listener* newListener) { listener = newListener; }
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    Shooting* shooting;
    ThrowingGrenadeUpside* throwingGrenadeUpside;
    Reloading* reloading;
    NoAction* noAction;
    Stabbing* stabbing;
    ChangingWeapon* changingWeapon;
    Listener* listener = nullptr;
    int32_t weaponIndex = -1;

private:
    // Equip and transfer requests are served while the hands are idle; they
    // stay set until the item moves or the actions end.
    void serveItemRequests();
};

class ProneActionsRoot : public FighterState {
public:
    ProneActionsRoot(GameServices* game, Fighter* fighter);
    bool mayMove() override;
    void serialize(std::ostream& stream) override;
    void unserialize(std::istream& stream, bool skip) override;
    void onEnter() override;
    void update(float dt) override;

    Shooting* shooting;
    Reloading* reloading;
    NoAction* noAction;
    bool actionsEnabled = true;
};

class OverWallActionsRoot : public FighterState {
public:
    OverWallActionsRoot(GameServices* game, Fighter* fighter);
    bool mayMove() override;
    void onEnter() override;
    void update(float dt) override;

    Shooting* shooting;
    NoAction* noAction;
};

// The on-ground actions of a passenger, without stabbing and item requests.
class PassengerActionsRoot : public FighterState {
public:
    PassengerActionsRoot(GameServices* game, Fighter* fighter);
    void onEnter() override;
    void update(float dt) override;

    Shooting* shooting;
    ThrowingGrenadeUpside* throwingGrenadeUpside;
    Reloading* reloading;
    NoActionWithAuxiliaryAnimation* noAction;
    ChangingWeapon* changingWeapon;
};

// A movement state that runs an actions root beside its active sub-state
// and writes it after its own path.
class WithActionsRoot : public FighterState {
public:
    WithActionsRoot(GameServices* game, Fighter* fighter, int32_t flagIndex) : FighterState(game, fighter, flagIndex) {}
    void serialize(std::ostream& stream) override;
    void unserialize(std::istream& stream, bool skip) override;

protected:
    // Writes the fields that go before the path; none by default.
    virtual void writeFields(std::ostream&) {}
    virtual void readFields(std::istream&, bool) {}
    virtual State* actionsRoot() const = 0;
};

// On the ground.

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
// Whether the character may start the call of that index.
bool mayRequestCall(GameServices* game, Character* character, int32_t callIndex);

class WalkingForwards : public PlainState {
public:
    WalkingForwards(GameServices* game, Fighter* fighter) : PlainState(game, fighter, 4) {}
    void onEnter() override;
    void update(float dt) override;
};

class WalkingBackwards : public PlainState {
public:
    WalkingBackwards(GameServices* game, Fighter* fighter) : PlainState(game, fighter, 4) {}
    void onEnter() override;
    void update(float dt) override;
};

class Walking : public FighterState {
public:
    Walking(GameServices* game, Fighter* fighter);
    void update(float dt) override;

    WalkingForwards* walkingForwards;
    WalkingBackwards* walkingBackwards;
    float footstepTimer = 0.0f;
};

class Running : public PlainState {
public:
    Running(GameServices* game, Fighter* fighter) : PlainState(game, fighter, 6) {}
    void onEnter() override;
    void update(float dt) override;
    // Below the walk threshold of the speed ratio the soldier runs with the
    // walking animation and footsteps.
    void updateAnimation(float dt, float ratio);

    float footstepTimer = 0.0f;
};

// Standing or crouching still: the facing it keeps on the wire.
class StandingState : public FighterState {
public:
    StandingState(GameServices* game, Fighter* fighter, int32_t flagIndex, float fireDot)
        : FighterState(game, fighter, flagIndex), minFireDot(fireDot) {}
    void serialize(std::ostream& stream) override;
    void unserialize(std::istream& stream, bool skip) override;

    float minFireDot;
    Ogre::Vector3 rememberedDirection = Ogre::Vector3::UNIT_X;
};

class Still : public StandingState {
public:
    Still(GameServices* game, Fighter* fighter, float fireDot) : StandingState(game, fighter, 3, fireDot) {}
    void onEnter() override;
    void update(float dt) override;
    void playHoldAnimation();
    void restartRelaxTimer();

    bool casual = true;
    float relaxTimer = 0.0f;
    bool holdAnimationFresh = true;
};

class StillAgainstWall : public PlainState {
public:
    StillAgainstWall(GameServices* game, Fighter* fighter) : PlainState(game, fighter, 3) {}
    void onEnter() override;
    void update(float dt) override;
    // No cover object, or one whose top is less than 1.6 above him.
    bool isLowWall() const;
};

class CrouchStill : public StandingState {
public:
    CrouchStill(GameServices* game, Fighter* fighter, float fireDot) : StandingState(game, fighter, -1, fireDot) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

class CrouchAgainstWall : public PlainState {
public:
    CrouchAgainstWall(GameServices* game, Fighter* fighter) : PlainState(game, fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

class CrouchForwards : public PlainState {
public:
    CrouchForwards(GameServices* game, Fighter* fighter) : PlainState(game, fighter, 5) {}
    void onEnter() override;
    void update(float dt) override;
};

class CrouchBackwards : public PlainState {
public:
    CrouchBackwards(GameServices* game, Fighter* fighter) : PlainState(game, fighter, 5) {}
    void onEnter() override;
    void update(float dt) override;
};

class CrouchMoving : public FighterState {
public:
    CrouchMoving(GameServices* game, Fighter* fighter);
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    CrouchForwards* crouchForwards;
    CrouchBackwards* crouchBackwards;
};

class Stopping : public PlainState {
public:
    Stopping(GameServices* game, Fighter* fighter) : PlainState(game, fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
};

class OnGround : public WithActionsRoot, public OnGroundActionsRoot::Listener {
public:
    OnGround(GameServices* game, Fighter* fighter);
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

// Swimming.

class SwimmingForward;

// A stroke of the swimming animation pushes harder than the glide between.
class SwimmingForwardAnimationControlHandler : public AnimationControlHandler {
public:
    explicit SwimmingForwardAnimationControlHandler(SwimmingForward* state) : owner(state) {}
    void handleEvents(const std::vector<AnimationControl>& events, const Animation& animation, float time,
                      float dt) override;

    SwimmingForward* owner;
    // This update's push; a stroke replaces the glide.
    Ogre::Vector3 strokeStep = Ogre::Vector3::ZERO;
};

class SwimmingForward : public PlainState {
public:
    SwimmingForward(GameServices* game, Fighter* fighter);
    ~SwimmingForward() override;
    void onEnter() override;
    void update(float dt) override;

    SwimmingForwardAnimationControlHandler* handler;
};

class SwimmingStill : public PlainState {
public:
    SwimmingStill(GameServices* game, Fighter* fighter) : PlainState(game, fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
};

class SwimmingActionsRoot : public FighterState {
public:
    SwimmingActionsRoot(GameServices* game, Fighter* fighter);
    void update(float dt) override;

    NoAction* noAction;
    SwingingKnife* swingingKnife;
};

// The weapon stays out of the world while he swims.
class Swimming : public WithActionsRoot {
public:
    Swimming(GameServices* game, Fighter* fighter);
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    SwimmingStill* swimmingStill;
    SwimmingForward* swimmingForward;
    SwimmingActionsRoot* actions;

protected:
    State* actionsRoot() const override { return actions; }
};

// Falling.

class FallingActionsRoot : public FighterState {
public:
    FallingActionsRoot(GameServices* game, Fighter* fighter);
    void update(float dt) override;
    void onExit() override;

    NoAction* noAction;
    SwingingKnife* swingingKnife;
};

class Falling : public WithActionsRoot {
public:
    Falling(GameServices* game, Fighter* fighter);
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    FallingActionsRoot* actions;

protected:
    State* actionsRoot() const override { return actions; }
};

class SkyDiving : public PlainState {
public:
    SkyDiving(GameServices* game, Fighter* fighter) : PlainState(game, fighter, 0) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

class ArrivingGround : public PlainState, public AnimationControlHandler {
public:
    ArrivingGround(GameServices* game, Fighter* fighter) : PlainState(game, fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
    void handleEvents(const std::vector<AnimationControl>& events, const Animation& animation, float time,
                      float dt) override;
};

// Through the air until the landing has ended.
class FallingDown : public FighterState {
public:
    FallingDown(GameServices* game, Fighter* fighter);
    void update(float dt) override;

    Falling* falling;
    SkyDiving* skyDiving;
    ArrivingGround* arrivingGround;
};

// Climbing.

class ThrowingSelfOver : public PlainState {
public:
    ThrowingSelfOver(GameServices* game, Fighter* fighter) : PlainState(game, fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

class Jumping : public PlainState, public AnimationControlHandler {
public:
    Jumping(GameServices* game, Fighter* fighter) : PlainState(game, fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
    void handleEvents(const std::vector<AnimationControl>& events, const Animation& animation, float time,
                      float dt) override;
};

class LiftingUp : public PlainState {
public:
    LiftingUp(GameServices* game, Fighter* fighter) : PlainState(game, fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
};

// Over a wall: jumps, lifts himself up and throws himself over, starting
// where the wall's height needs it.
class Climbing : public FighterState {
public:
    Climbing(GameServices* game, Fighter* fighter);
    void serialize(std::ostream& stream) override;
    void unserialize(std::istream& stream, bool skip) override;
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    float height = 0.5f;
    Ogre::Vector3 wallNormal = Ogre::Vector3::UNIT_X;
    int32_t wallKind = 0;
    ThrowingSelfOver* throwingSelfOver;
    Jumping* jumping;
    LiftingUp* liftingUp;
};

class EndingClimbingUpLadder : public PlainState {
public:
    EndingClimbingUpLadder(GameServices* game, Fighter* fighter) : PlainState(game, fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

// Swings round from the ladder's back to its front.
class ClimbingSwitch : public FighterState {
public:
    ClimbingSwitch(GameServices* game, Fighter* fighter) : FighterState(game, fighter, -1) {}
    void serialize(std::ostream& stream) override;
    void unserialize(std::istream& stream, bool skip) override;
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    Ogre::Vector3 switchPosition = Ogre::Vector3::ZERO;
    Ogre::Vector3 switchDirection = Ogre::Vector3::UNIT_Z;
};

// Up or down a ladder to a height it keeps on the wire.
class LadderMoveState : public FighterState {
public:
    LadderMoveState(GameServices* game, Fighter* fighter) : FighterState(game, fighter, -1) {}
    void serialize(std::ostream& stream) override;
    void unserialize(std::istream& stream, bool skip) override;

protected:
    virtual float& limitHeight() = 0;
};

class ClimbingUpLadder : public LadderMoveState {
public:
    ClimbingUpLadder(GameServices* game, Fighter* fighter) : LadderMoveState(game, fighter) {}
    void onEnter() override;
    void update(float dt) override;

    float topHeight = 0.0f;

protected:
    float& limitHeight() override { return topHeight; }
};

class ClimbingDownLadder : public LadderMoveState {
public:
    ClimbingDownLadder(GameServices* game, Fighter* fighter) : LadderMoveState(game, fighter) {}
    void onEnter() override;
    void update(float dt) override;

    float bottomHeight = 0.0f;

protected:
    float& limitHeight() override { return bottomHeight; }
};

class ClimbingLadderStill : public PlainState {
public:
    ClimbingLadderStill(GameServices* game, Fighter* fighter) : PlainState(game, fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
};

class ClimbingLadder : public FighterState {
public:
    ClimbingLadder(GameServices* game, Fighter* fighter);
    void serialize(std::ostream& stream) override;
    void unserialize(std::istream& stream, bool skip) override;
    // Prepares the ladder states for one ladder of the object.
    void setLadder(StaticObject* object, const StaticObject::Ladder& ladder);
    void onEnter() override;
    void update(float dt) override;

    StaticObject* ladderObject = nullptr;
    Ogre::Vector3 ladderPosition = Ogre::Vector3::ZERO;
    Ogre::Vector3 ladderFacing = Ogre::Vector3::UNIT_X;
    bool ladderFlag = false;
    EndingClimbingUpLadder* endingClimbingUpLadder;
    ThrowingSelfOver* throwingSelfOver;
    ClimbingSwitch* climbingSwitch;
    ClimbingUpLadder* climbingUpLadder;
    ClimbingDownLadder* climbingDownLadder;
    ClimbingLadderStill* climbingLadderStill;
};

// Out of the fight.

class Dead : public PlainState {
public:
    Dead(GameServices* game, Fighter* fighter) : PlainState(game, fighter, -1) {}
    void onEnter() override;
};

class BeingStunned : public PlainState {
public:
    BeingStunned(GameServices* game, Fighter* fighter) : PlainState(game, fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

class Surrendering : public PlainState {
public:
    Surrendering(GameServices* game, Fighter* fighter) : PlainState(game, fighter, 11) {}
    void onEnter() override;
    void onExit() override;
};

class CelebratingStab : public PlainState {
public:
    CelebratingStab(GameServices* game, Fighter* fighter) : PlainState(game, fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

class RequestingStrike : public FighterState {
public:
    // Waits the specification's strike request time.
    RequestingStrike(GameServices* game, Fighter* fighter);
    void serialize(std::ostream& stream) override;
    void unserialize(std::istream& stream, bool skip) override;
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    float timeLeft;
};

class WoundedStill : public PlainState {
public:
    WoundedStill(GameServices* game, Fighter* fighter) : PlainState(game, fighter, -1) {}
    void onEnter() override;
};

class WoundedMovingForward;

// The pulls of the dragging animation move the body.
class WoundedMovingForwardAnimationControlHandler : public AnimationControlHandler {
public:
    explicit WoundedMovingForwardAnimationControlHandler(WoundedMovingForward* state) : owner(state) {}
    void handleEvents(const std::vector<AnimationControl>& events, const Animation& animation, float time,
                      float dt) override;

    WoundedMovingForward* owner;
    float turnLimit = 0.0f;
    float moveDot = 0.0f;
};

// He drags himself backwards: he moves against the way he faces.
class WoundedMovingForward : public PlainState {
public:
    WoundedMovingForward(GameServices* game, Fighter* fighter);
    ~WoundedMovingForward() override;
    void onEnter() override;
    void update(float dt) override;

    WoundedMovingForwardAnimationControlHandler* handler;
};

class Animating : public PlainState {
public:
    Animating(GameServices* game, Fighter* fighter) : PlainState(game, fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;

    int32_t animationId = -1;
};

// Lies wounded until healed, until the stab button is held long enough, or
// until he dies by himself.
class Wounded : public FighterState {
public:
    // State flag bit the medics look for.
    static const int32_t MEDIC_CALLED_FLAG = 2;

    Wounded(GameServices* game, Fighter* fighter);
    // The medic call timer stays local.
    void serialize(std::ostream& stream) override;
    void unserialize(std::istream& stream, bool skip) override;
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    WoundedStill* woundedStill;
    WoundedMovingForward* woundedMovingForward;
    RequestingStrike* requestingStrike;
    Animating* animating;
    float autoDeathTimer = 0.0f;
    float medicCallTimer = 0.0f;
    float suicideHoldTimer = 0.0f;
};

// Prone.

class ProneStill : public FighterState {
public:
    ProneStill(GameServices* game, Fighter* fighter) : FighterState(game, fighter, -1) {}
    void serialize(std::ostream& stream) override;
    void unserialize(std::istream& stream, bool skip) override;
    void onEnter() override;
    void update(float dt) override;

    Ogre::Vector3 bodyDirection = Ogre::Vector3::ZERO;
};

class ProneMovingForward;

// The crawl strokes of the prone moving animation push the body.
class ProneMovingForwardAnimationControlHandler : public AnimationControlHandler {
public:
    explicit ProneMovingForwardAnimationControlHandler(ProneMovingForward* state) : owner(state) {}
    void handleEvents(const std::vector<AnimationControl>& events, const Animation& animation, float time,
                      float dt) override;

    ProneMovingForward* owner;
    float turnLimit = 0.0f;
    float moveDot = 0.0f;
};

class ProneMovingForward : public PlainState {
public:
    ProneMovingForward(GameServices* game, Fighter* fighter);
    ~ProneMovingForward() override;
    void onEnter() override;
    void update(float dt) override;

    ProneMovingForwardAnimationControlHandler* handler;
};

class Prone : public WithActionsRoot {
public:
    Prone(GameServices* game, Fighter* fighter);
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    ProneStill* proneStill;
    ProneMovingForward* proneMovingForward;
    ProneActionsRoot* actions;

protected:
    State* actionsRoot() const override { return actions; }
};

class GoingProneStill : public PlainState {
public:
    GoingProneStill(GameServices* game, Fighter* fighter) : PlainState(game, fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
};

class GoingProneDiving : public PlainState {
public:
    GoingProneDiving(GameServices* game, Fighter* fighter) : PlainState(game, fighter, 20) {}
    void onEnter() override;
    void update(float dt) override;
};

class GoingProne : public FighterState {
public:
    GoingProne(GameServices* game, Fighter* fighter);
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    State* chosenChild = nullptr;
    GoingProneStill* goingProneStill;
    GoingProneDiving* goingProneDiving;
};

class LeavingProne : public PlainState {
public:
    LeavingProne(GameServices* game, Fighter* fighter) : PlainState(game, fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

class ShootingOverWall : public WithActionsRoot {
public:
    ShootingOverWall(GameServices* game, Fighter* fighter);
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    float wallHeight = 0.0f;
    Ogre::Vector3 wallNormal = Ogre::Vector3::UNIT_X;
    OverWallActionsRoot* actions;
    CrouchStill* crouchStill;
    Still* still;

protected:
    void writeFields(std::ostream& stream) override;
    void readFields(std::istream& stream, bool skip) override;
    State* actionsRoot() const override { return actions; }
};

// Vehicles.

class DrivingInVehicle : public PlainState {
public:
    DrivingInVehicle(GameServices* game, Fighter* fighter) : PlainState(game, fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

// Runs one of its two children itself; a lead byte on the wire names which.
class TravellingInVehicle : public FighterState {
public:
    TravellingInVehicle(GameServices* game, Fighter* fighter);
    void serialize(std::ostream& stream) override;
    void unserialize(std::istream& stream, bool skip) override;
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    PassengerActionsRoot* passengerActions;
    NoActionHiddenWeapon* noActionHiddenWeapon;
};

class TravellingHiddenInVehicle : public PlainState {
public:
    TravellingHiddenInVehicle(GameServices* game, Fighter* fighter) : PlainState(game, fighter, -1) {}
};

class GunnerHiddenInVehicle : public PlainState {
public:
    GunnerHiddenInVehicle(GameServices* game, Fighter* fighter) : PlainState(game, fighter, 17) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

class InVehicle : public FighterState {
public:
    InVehicle(GameServices* game, Fighter* fighter);
    void update(float dt) override;
    void onExit() override;

    DrivingInVehicle* drivingInVehicle;
    TravellingInVehicle* travellingInVehicle;
    TravellingHiddenInVehicle* travellingHiddenInVehicle;
    GunnerHiddenInVehicle* gunnerHiddenInVehicle;
};

class EnteringVehicle : public FighterState {
public:
    EnteringVehicle(GameServices* game, Fighter* fighter) : FighterState(game, fighter, 13) {}
    void serialize(std::ostream& stream) override;
    void unserialize(std::istream& stream, bool skip) override;
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
    // A record may name any seat: one the vehicle lacks counts as no vehicle.
    bool hasSeat() const;

    Vehicle* vehicle = nullptr;
    int32_t seatIndex = -1;
};

class LeavingVehicle : public PlainState {
public:
    LeavingVehicle(GameServices* game, Fighter* fighter) : PlainState(game, fighter, 14) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

// The top of the tree, named "root".
class Root : public FighterState {
public:
    static const int32_t SQUAD_CHANNEL_COUNT = 2;

    Root(GameServices* game, Fighter* fighter);
    void update(float dt) override;
    // The jump button started a climb, a ladder climb or a vehicle entry.
    bool tryJumpAction(float dt);
    // About the squad the character leads; all false without one.
    void surveySquadSeats(bool& driverMember, bool& gunnerMember, bool& outsideMember, bool& passengerMember,
                          bool& leaderOutranksDriver);

    Fighter* getFighter() const { return character; }

    OnGround* onGround;
    Swimming* swimming;
    FallingDown* fallingDown;
    Climbing* climbing;
    ClimbingLadder* climbingLadder;
    Dead* dead;
    Surrendering* surrendering;
    BeingStunned* beingStunned;
    Wounded* wounded;
    Prone* prone;
    GoingProne* goingProne;
    LeavingProne* leavingProne;
    ShootingOverWall* shootingOverWall;
    RequestingStrike* requestingStrike;
    InVehicle* inVehicle;
    EnteringVehicle* enteringVehicle;
    LeavingVehicle* leavingVehicle;
    CelebratingStab* celebratingStab;
    // Per squad command channel; (-1, -1, -1) when no order was given.
    Ogre::Vector3 lastOrderTargets[SQUAD_CHANNEL_COUNT] = {Ogre::Vector3(-1.0f), Ogre::Vector3(-1.0f)};
    bool lastSquadDismounted = false;

private:
    bool isKeepRunning(const State* child) const;
    void selectChild(float dt);
    void selectPosture(float dt);
    bool wantsProne() const;
    void updateMoveOrder();
    void updateDismountSwitch();
    void updateSquadChannel(int32_t channel);
};

// The vertical displacement of an airborne body in this step; the body is
// also carried along its forward direction.
Ogre::Vector3 fallStep(GameServices* game, Character& character, float dt, float gravity);

}  // namespace FighterStates
