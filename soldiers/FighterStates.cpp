/*
 * Builds the soldier's tree of action states and moves their fields to and from a stream.
 * Constructors create the child states, so making the root creates the whole tree. Where a state
 * has fields of its own, it writes them before the base part, and its reader takes them in the
 * same order; a change to one side needs the same change to the other. Readers fill local
 * variables first and copy them over only when nothing failed and the caller did not ask to skip.
 * Objects travel as ids and are looked up again in the registry.
 */
#include "soldiers/FighterStates.h"

#include "config/CharacterSpec.h"
#include "core/BinaryStream.h"
#include "game/facets/GameServices.h"
#include "items/Vehicle.h"
#include "soldiers/Fighter.h"
#include "soldiers/FighterStatesActions.h"
#include "soldiers/FighterStatesClimbing.h"
#include "soldiers/FighterStatesFalling.h"
#include "soldiers/FighterStatesMelee.h"
#include "soldiers/FighterStatesMoving.h"
#include "soldiers/FighterStatesProne.h"
#include "soldiers/FighterStatesRoot.h"
#include "soldiers/FighterStatesStanding.h"
#include "soldiers/FighterStatesSwimming.h"
#include "soldiers/FighterStatesVehicle.h"
#include "soldiers/FighterStatesWounded.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"

#include <istream>
#include <memory>
#include <ostream>

namespace FighterStates {

namespace {

// The parent takes ownership through the unique_ptr; the returned raw pointer is only a shortcut
// to the child and must not be deleted. Extra arguments are passed by value to the child's
// constructor after the fighter.
template <class Child, class... Args>
Child* addChild(State& parent, Fighter* fighter, Args... args) {
    return parent.addSubState(std::unique_ptr<Child>(new Child(fighter, args...)));
}

// Fields read from the wire are kept only when the whole group arrived.
bool keeps(const std::istream& stream, bool skip) { return !skip && !stream.fail(); }

// The dot product of two opposite unit vectors, the lowest two unit vectors can have.
const float STILL_MIN_FIRE_DOT = -1.0f;

}  // namespace

// Actions.

Shooting::Shooting(Fighter* fighter, bool isOverWall) : FighterState(fighter, -1), overWall(isOverWall) {
    firing = addChild<Firing>(*this, fighter);
    cycling = addChild<Cycling>(*this, fighter);
    usingItem = addChild<Using>(*this, fighter);
    celebrateFiring = addChild<CelebrateFiring>(*this, fighter);
}

// No field of its own is read here. A shooting state that arrives intact also marks the trigger as
// held, so that isShooting and the aim limit in turnAim see the soldier as firing.
void Shooting::unserialize(std::istream& stream, bool skip) {
    FighterState::unserialize(stream, skip);
    if (keeps(stream, skip))
        character->setTriggerHeld(true);
}

Reloading::Reloading(Fighter* fighter) : FighterState(fighter, -1) {
    reloadingMagazine = addChild<ReloadingMagazine>(*this, fighter);
    reloadingOneAtATime = addChild<ReloadingOneAtATime>(*this, fighter);
}

// These two children are created directly and not handed to addSubState, so no parent frees them
// and the destructor has to.
Stabbing::Stabbing(Fighter* fighter)
    : FighterState(fighter, -1),
      swingingKnife(new SwingingKnife(fighter, true)),
      stabbingWithWeapon(new StabbingWithWeapon(fighter)) {}

Stabbing::~Stabbing() {
    delete swingingKnife;
    delete stabbingWithWeapon;
}

void ChangingWeapon::serialize(std::ostream& stream) {
    writeBool(stream, bringingIn);
    FighterState::serialize(stream);
}

// The flag is read even when skipping, because the stream must move past it before the base part
// can be read. Passing skip only keeps the stored value from changing.
void ChangingWeapon::unserialize(std::istream& stream, bool skip) {
    bool read = false;
    readBool(stream, read, false);
    if (keeps(stream, skip))
        bringingIn = read;
    FighterState::unserialize(stream, skip);
}

OnGroundActionsRoot::OnGroundActionsRoot(Fighter* fighter) : FighterState(fighter, -1) {
    shooting = addChild<Shooting>(*this, fighter, false);
    throwingGrenadeUpside = addChild<ThrowingGrenadeUpside>(*this, fighter);
    reloading = addChild<Reloading>(*this, fighter);
    noAction = addChild<NoAction>(*this, fighter);
    stabbing = addChild<Stabbing>(*this, fighter);
    changingWeapon = addChild<ChangingWeapon>(*this, fighter);
}

// Has neither the grenade, stabbing nor weapon change children that the ground actions have.
ProneActionsRoot::ProneActionsRoot(Fighter* fighter) : FighterState(fighter, -1) {
    shooting = addChild<Shooting>(*this, fighter, false);
    reloading = addChild<Reloading>(*this, fighter);
    noAction = addChild<NoAction>(*this, fighter);
}

void ProneActionsRoot::serialize(std::ostream& stream) {
    writeBool(stream, actionsEnabled);
    FighterState::serialize(stream);
}

// The flag comes before the base part, as in serialize. If the read fails, actionsEnabled keeps
// its old value rather than taking the local default of true.
void ProneActionsRoot::unserialize(std::istream& stream, bool skip) {
    bool read = true;
    readBool(stream, read, false);
    if (keeps(stream, skip))
        actionsEnabled = read;
    FighterState::unserialize(stream, skip);
}

// The true marks this Shooting as over a wall; the ground, prone and passenger roots pass false.
OverWallActionsRoot::OverWallActionsRoot(Fighter* fighter) : FighterState(fighter, -1) {
    shooting = addChild<Shooting>(*this, fighter, true);
    noAction = addChild<NoAction>(*this, fighter);
}

// Idle passengers get NoActionWithAuxiliaryAnimation where the other action roots use NoAction.
PassengerActionsRoot::PassengerActionsRoot(Fighter* fighter) : FighterState(fighter, -1) {
    shooting = addChild<Shooting>(*this, fighter, false);
    throwingGrenadeUpside = addChild<ThrowingGrenadeUpside>(*this, fighter);
    reloading = addChild<Reloading>(*this, fighter);
    noAction = addChild<NoActionWithAuxiliaryAnimation>(*this, fighter);
    changingWeapon = addChild<ChangingWeapon>(*this, fighter);
}

// Three parts in a fixed order: the derived state's own fields through writeFields, the base part,
// then the actions root. For ShootingOverWall that means wall height, wall normal, base, actions.
void WithActionsRoot::serialize(std::ostream& stream) {
    writeFields(stream);
    FighterState::serialize(stream);
    actionsRoot()->serialize(stream);
}

void WithActionsRoot::unserialize(std::istream& stream, bool skip) {
    readFields(stream, skip);
    FighterState::unserialize(stream, skip);
    // After a failed read the position in the stream is no longer known, so the actions root is
    // left as it was.
    if (!stream.fail())
        actionsRoot()->unserialize(stream, skip);
}

// On the ground.

Walking::Walking(Fighter* fighter) : FighterState(fighter, -1) {
    walkingForwards = addChild<WalkingForwards>(*this, fighter);
    walkingBackwards = addChild<WalkingBackwards>(*this, fighter);
}

void StandingState::serialize(std::ostream& stream) {
    writeFloat(stream, minFireDot);
    writeVector3(stream, rememberedDirection);
    FighterState::serialize(stream);
}

// Both values are replaced together or not at all, so a stream that ends after the dot cannot pair
// a new limit with an old direction.
void StandingState::unserialize(std::istream& stream, bool skip) {
    float dot = 0.0f;
    Ogre::Vector3 direction;
    readFloat(stream, dot, false);
    readVector3(stream, direction, false);
    if (keeps(stream, skip)) {
        minFireDot = dot;
        rememberedDirection = direction;
    }
    FighterState::unserialize(stream, skip);
}

CrouchMoving::CrouchMoving(Fighter* fighter) : FighterState(fighter, -1) {
    crouchForwards = addChild<CrouchForwards>(*this, fighter);
    crouchBackwards = addChild<CrouchBackwards>(*this, fighter);
}

// The movement states and the actions root are children side by side, so what the legs do and what
// the hands do are kept in separate states.
OnGround::OnGround(Fighter* fighter) : WithActionsRoot(fighter, -1) {
    walking = addChild<Walking>(*this, fighter);
    running = addChild<Running>(*this, fighter);
    still = addChild<Still>(*this, fighter, STILL_MIN_FIRE_DOT);
    stillAgainstWall = addChild<StillAgainstWall>(*this, fighter);
    crouchStill = addChild<CrouchStill>(*this, fighter, STILL_MIN_FIRE_DOT);
    crouchAgainstWall = addChild<CrouchAgainstWall>(*this, fighter);
    crouchMoving = addChild<CrouchMoving>(*this, fighter);
    stopping = addChild<Stopping>(*this, fighter);
    actions = addChild<OnGroundActionsRoot>(*this, fighter);
    // The actions root reports to this state. It must exist before the listener can be set, so
    // this comes last.
    actions->setListener(this);
}

// Swimming.

SwimmingActionsRoot::SwimmingActionsRoot(Fighter* fighter) : FighterState(fighter, -1) {
    noAction = addChild<NoAction>(*this, fighter);
    swingingKnife = addChild<SwingingKnife>(*this, fighter, false);
}

// The actions root offers only idling and the knife; there is no Shooting or Reloading child in
// the water.
Swimming::Swimming(Fighter* fighter) : WithActionsRoot(fighter, -1) {
    swimmingForward = addChild<SwimmingForward>(*this, fighter);
    swimmingStill = addChild<SwimmingStill>(*this, fighter);
    actions = addChild<SwimmingActionsRoot>(*this, fighter);
}

// Falling.

FallingActionsRoot::FallingActionsRoot(Fighter* fighter) : FighterState(fighter, -1) {
    noAction = addChild<NoAction>(*this, fighter);
    swingingKnife = addChild<SwingingKnife>(*this, fighter, false);
}

// As in water, the actions are limited to idling and the knife.
Falling::Falling(Fighter* fighter) : WithActionsRoot(fighter, -1) {
    actions = addChild<FallingActionsRoot>(*this, fighter);
}

// Falling carries its own actions root, while skyDiving and arrivingGround are added here without
// one.
FallingDown::FallingDown(Fighter* fighter) : FighterState(fighter, -1) {
    falling = addChild<Falling>(*this, fighter);
    skyDiving = addChild<SkyDiving>(*this, fighter);
    arrivingGround = addChild<ArrivingGround>(*this, fighter);
}

// Climbing.

Climbing::Climbing(Fighter* fighter) : FighterState(fighter, 15) {
    throwingSelfOver = addChild<ThrowingSelfOver>(*this, fighter);
    jumping = addChild<Jumping>(*this, fighter);
    liftingUp = addChild<LiftingUp>(*this, fighter);
}

// The wall kind travels as a single byte, so it has to stay within 0 to 255 to arrive unchanged.
void Climbing::serialize(std::ostream& stream) {
    writeFloat(stream, height);
    writeVector3(stream, wallNormal);
    writeUInt8(stream, wallKind);
    FighterState::serialize(stream);
}

// Height, normal and kind describe one wall and are kept only as a group; a short stream leaves
// the previous wall in place.
void Climbing::unserialize(std::istream& stream, bool skip) {
    float readHeight = 0.0f;
    Ogre::Vector3 normal;
    int32_t kind = 0;
    readFloat(stream, readHeight, false);
    readVector3(stream, normal, false);
    readUInt8(stream, kind, false);
    if (keeps(stream, skip)) {
        height = readHeight;
        wallNormal = normal;
        wallKind = kind;
    }
    FighterState::unserialize(stream, skip);
}

void ClimbingSwitch::serialize(std::ostream& stream) {
    writeVector3(stream, switchPosition);
    writeVector3(stream, switchDirection);
    FighterState::serialize(stream);
}

// Position and direction are both read before either is stored, so the switch never mixes two
// places.
void ClimbingSwitch::unserialize(std::istream& stream, bool skip) {
    Ogre::Vector3 position;
    Ogre::Vector3 direction;
    readVector3(stream, position, false);
    readVector3(stream, direction, false);
    if (keeps(stream, skip)) {
        switchPosition = position;
        switchDirection = direction;
    }
    FighterState::unserialize(stream, skip);
}

void LadderMoveState::serialize(std::ostream& stream) {
    writeFloat(stream, limitHeight());
    FighterState::serialize(stream);
}

// limitHeight() returns a reference, so the assignment changes the state's own limit. serialize
// reads the same value through it.
void LadderMoveState::unserialize(std::istream& stream, bool skip) {
    float height = 0.0f;
    readFloat(stream, height, false);
    if (keeps(stream, skip))
        limitHeight() = height;
    FighterState::unserialize(stream, skip);
}

// ThrowingSelfOver also exists under Climbing; the two are separate objects with separate fields.
ClimbingLadder::ClimbingLadder(Fighter* fighter) : FighterState(fighter, 16) {
    endingClimbingUpLadder = addChild<EndingClimbingUpLadder>(*this, fighter);
    throwingSelfOver = addChild<ThrowingSelfOver>(*this, fighter);
    climbingSwitch = addChild<ClimbingSwitch>(*this, fighter);
    climbingUpLadder = addChild<ClimbingUpLadder>(*this, fighter);
    climbingDownLadder = addChild<ClimbingDownLadder>(*this, fighter);
    climbingLadderStill = addChild<ClimbingLadderStill>(*this, fighter);
}

// The ladder is sent as its id, with -1 standing for no ladder, because a pointer means nothing to
// the reader.
void ClimbingLadder::serialize(std::ostream& stream) {
    writeInt32(stream, ladderObject ? ladderObject->getId() : -1);
    writeVector3(stream, ladderPosition);
    writeVector3(stream, ladderFacing);
    writeBool(stream, ladderFlag);
    FighterState::serialize(stream);
}

void ClimbingLadder::unserialize(std::istream& stream, bool skip) {
    int32_t objectId = -1;
    Ogre::Vector3 position;
    Ogre::Vector3 facing;
    bool flag = false;
    readInt32(stream, objectId, false);
    readVector3(stream, position, false);
    readVector3(stream, facing, false);
    readBool(stream, flag, false);
    if (keeps(stream, skip)) {
        // A negative id or a missing owner gives a null ladder. The lookup runs at read time, so
        // the static object has to be in the registry before this state is read.
        ladderObject = objectId >= 0 && owner() ? owner()->getRegistry().findStaticObject(objectId) : nullptr;
        ladderPosition = position;
        ladderFacing = facing;
        ladderFlag = flag;
    }
    FighterState::unserialize(stream, skip);
}

// Out of the fight.

RequestingStrike::RequestingStrike(Fighter* fighter) : FighterState(fighter, -1) {
    const CharacterSpec* spec = fighter->getCharacterSpec();
    timeLeft = spec ? spec->REQUEST_STRIKE_TIME : CharacterSpec().REQUEST_STRIKE_TIME;
}

void RequestingStrike::serialize(std::ostream& stream) {
    writeFloat(stream, timeLeft);
    FighterState::serialize(stream);
}

// The time that arrives replaces the full request time set by the constructor, so a request
// already under way continues from where the sender was.
void RequestingStrike::unserialize(std::istream& stream, bool skip) {
    float time = 0.0f;
    readFloat(stream, time, false);
    if (keeps(stream, skip))
        timeLeft = time;
    FighterState::unserialize(stream, skip);
}

// Has its own RequestingStrike, separate from the one directly under the root, so each counts its
// own time left.
Wounded::Wounded(Fighter* fighter) : FighterState(fighter, -1) {
    woundedStill = addChild<WoundedStill>(*this, fighter);
    woundedMovingForward = addChild<WoundedMovingForward>(*this, fighter);
    requestingStrike = addChild<RequestingStrike>(*this, fighter);
    animating = addChild<Animating>(*this, fighter);
}

void Wounded::serialize(std::ostream& stream) {
    writeFloat(stream, autoDeathTimer);
    writeFloat(stream, suicideHoldTimer);
    FighterState::serialize(stream);
}

// Two floats in a row look alike on the stream, so their order is all that tells the death timer
// from the suicide timer.
void Wounded::unserialize(std::istream& stream, bool skip) {
    float autoDeath = 0.0f;
    float suicideHold = 0.0f;
    readFloat(stream, autoDeath, false);
    readFloat(stream, suicideHold, false);
    if (keeps(stream, skip)) {
        autoDeathTimer = autoDeath;
        suicideHoldTimer = suicideHold;
    }
    FighterState::unserialize(stream, skip);
}

// Prone.

void ProneStill::serialize(std::ostream& stream) {
    writeVector3(stream, bodyDirection);
    FighterState::serialize(stream);
}

// The body direction is kept apart from the base part, which is read even when the direction is
// skipped.
void ProneStill::unserialize(std::istream& stream, bool skip) {
    Ogre::Vector3 direction;
    readVector3(stream, direction, false);
    if (keeps(stream, skip))
        bodyDirection = direction;
    FighterState::unserialize(stream, skip);
}

// The two movement states sit beside a ProneActionsRoot, whose actionsEnabled flag is sent with
// the actions part, after the base part.
Prone::Prone(Fighter* fighter) : WithActionsRoot(fighter, -1) {
    proneStill = addChild<ProneStill>(*this, fighter);
    proneMovingForward = addChild<ProneMovingForward>(*this, fighter);
    actions = addChild<ProneActionsRoot>(*this, fighter);
}

GoingProne::GoingProne(Fighter* fighter) : FighterState(fighter, -1) {
    goingProneStill = addChild<GoingProneStill>(*this, fighter);
    goingProneDiving = addChild<GoingProneDiving>(*this, fighter);
}

ShootingOverWall::ShootingOverWall(Fighter* fighter) : WithActionsRoot(fighter, 19) {
    actions = addChild<OverWallActionsRoot>(*this, fighter);
    crouchStill = addChild<CrouchStill>(*this, fighter, STILL_MIN_FIRE_DOT);
    still = addChild<Still>(*this, fighter, STILL_MIN_FIRE_DOT);
    // Still is shared with OnGround, so the casual flag is turned off on this instance alone, once
    // it has been created.
    still->casual = false;
}

void ShootingOverWall::writeFields(std::ostream& stream) {
    writeFloat(stream, wallHeight);
    writeVector3(stream, wallNormal);
}

// Called by WithActionsRoot::unserialize ahead of the base part. It must consume exactly the float
// and vector that writeFields wrote, even when skipping, or the base part would start at the wrong
// place.
void ShootingOverWall::readFields(std::istream& stream, bool skip) {
    float height = 0.0f;
    Ogre::Vector3 normal;
    readFloat(stream, height, false);
    readVector3(stream, normal, false);
    if (keeps(stream, skip)) {
        wallHeight = height;
        wallNormal = normal;
    }
}

// Vehicles.

TravellingInVehicle::TravellingInVehicle(Fighter* fighter) : FighterState(fighter, -1) {
    passengerActions = addChild<PassengerActionsRoot>(*this, fighter);
    noActionHiddenWeapon = addChild<NoActionHiddenWeapon>(*this, fighter);
}

// The leading byte tells the reader which of the two action children follows the base part: 1 for
// passengerActions when it is running, 0 for noActionHiddenWeapon. Only that one is written.
void TravellingInVehicle::serialize(std::ostream& stream) {
    const bool passenger = passengerActions->status() == RUNNING;
    writeUInt8(stream, passenger ? 1 : 0);
    FighterState::serialize(stream);
    if (passenger)
        passengerActions->serialize(stream);
    else
        noActionHiddenWeapon->serialize(stream);
}

// The lead byte is read first but used only after the base part. Any value other than 1 selects
// noActionHiddenWeapon.
void TravellingInVehicle::unserialize(std::istream& stream, bool skip) {
    int32_t lead = 0;
    readUInt8(stream, lead, false);
    FighterState::unserialize(stream, skip);
    // Stops before choosing a child, since a failed read may have left the lead byte at its
    // default of 0.
    if (stream.fail())
        return;
    if (lead == 1)
        passengerActions->unserialize(stream, skip);
    else
        noActionHiddenWeapon->unserialize(stream, skip);
}

// One child for each way of riding; of the four, only TravellingInVehicle is given action children
// in this code.
InVehicle::InVehicle(Fighter* fighter) : FighterState(fighter, -1) {
    drivingInVehicle = addChild<DrivingInVehicle>(*this, fighter);
    travellingInVehicle = addChild<TravellingInVehicle>(*this, fighter);
    travellingHiddenInVehicle = addChild<TravellingHiddenInVehicle>(*this, fighter);
    gunnerHiddenInVehicle = addChild<GunnerHiddenInVehicle>(*this, fighter);
}

void EnteringVehicle::serialize(std::ostream& stream) {
    writeInt32(stream, vehicle ? vehicle->getId() : -1);
    // The cast keeps the bits of a negative index: -1 travels as 4294967295 and the cast in
    // unserialize turns it back into -1.
    writeUInt32(stream, static_cast<uint32_t>(seatIndex));
    FighterState::serialize(stream);
}

void EnteringVehicle::unserialize(std::istream& stream, bool skip) {
    int32_t vehicleId = -1;
    uint32_t seat = 0;
    readInt32(stream, vehicleId, false);
    readUInt32(stream, seat, false);
    if (keeps(stream, skip)) {
        // As with the ladder, a negative id or a missing owner gives a null vehicle, and the
        // vehicle has to be registered before this state is read.
        vehicle = vehicleId >= 0 && owner() ? owner()->getRegistry().findVehicle(vehicleId) : nullptr;
        seatIndex = static_cast<int32_t>(seat);
    }
    FighterState::unserialize(stream, skip);
}

// The root, its children in wire order.

Root::Root(Fighter* fighter) : FighterState(fighter, -1) {
    // The order of these calls is part of the stream format: moving, adding or removing a child
    // changes what the other side has to expect. Each call builds that child's whole subtree
    // before the next one starts.
    onGround = addChild<OnGround>(*this, fighter);
    swimming = addChild<Swimming>(*this, fighter);
    fallingDown = addChild<FallingDown>(*this, fighter);
    climbing = addChild<Climbing>(*this, fighter);
    climbingLadder = addChild<ClimbingLadder>(*this, fighter);
    dead = addChild<Dead>(*this, fighter);
    beingStunned = addChild<BeingStunned>(*this, fighter);
    wounded = addChild<Wounded>(*this, fighter);
    surrendering = addChild<Surrendering>(*this, fighter);
    prone = addChild<Prone>(*this, fighter);
    goingProne = addChild<GoingProne>(*this, fighter);
    leavingProne = addChild<LeavingProne>(*this, fighter);
    shootingOverWall = addChild<ShootingOverWall>(*this, fighter);
    requestingStrike = addChild<RequestingStrike>(*this, fighter);
    inVehicle = addChild<InVehicle>(*this, fighter);
    enteringVehicle = addChild<EnteringVehicle>(*this, fighter);
    leavingVehicle = addChild<LeavingVehicle>(*this, fighter);
    celebratingStab = addChild<CelebratingStab>(*this, fighter);
    setName("root");
    // Runs last, once the root has its name and the whole tree exists, so that the names it
    // assigns can cover every state.
    assignPathNames();
}

}  // namespace FighterStates
