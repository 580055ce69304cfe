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

template <class Child, class... Args>
Child* addChild(State& parent, GameServices* game, Fighter* fighter, Args... args) {
    return parent.addSubState(std::unique_ptr<Child>(new Child(game, fighter, args...)));
}

// Fields read from the wire are kept only when the whole group arrived.
bool keeps(const std::istream& stream, bool skip) { return !skip && !stream.fail(); }

const float STILL_MIN_FIRE_DOT = -1.0f;

}  // namespace

// Actions.

Shooting::Shooting(GameServices* game, Fighter* fighter, bool isOverWall)
    : FighterState(game, fighter, -1), overWall(isOverWall) {
    firing = addChild<Firing>(*this, game, fighter);
    cycling = addChild<Cycling>(*this, game, fighter);
    usingItem = addChild<Using>(*this, game, fighter);
    celebrateFiring = addChild<CelebrateFiring>(*this, game, fighter);
}

void Shooting::unserialize(std::istream& stream, bool skip) {
    FighterState::unserialize(stream, skip);
    if (keeps(stream, skip))
        character->setTriggerHeld(true);
}

Reloading::Reloading(GameServices* game, Fighter* fighter) : FighterState(game, fighter, -1) {
    reloadingMagazine = addChild<ReloadingMagazine>(*this, game, fighter);
    reloadingOneAtATime = addChild<ReloadingOneAtATime>(*this, game, fighter);
}

Stabbing::Stabbing(GameServices* game, Fighter* fighter)
    : FighterState(game, fighter, -1),
      swingingKnife(new SwingingKnife(game, fighter, true)),
      stabbingWithWeapon(new StabbingWithWeapon(game, fighter)) {}

Stabbing::~Stabbing() {
    delete swingingKnife;
    delete stabbingWithWeapon;
}

void ChangingWeapon::serialize(std::ostream& stream) {
    writeBool(stream, bringingIn);
    FighterState::serialize(stream);
}

void ChangingWeapon::unserialize(std::istream& stream, bool skip) {
    bool read = false;
    readBool(stream, read, false);
    if (keeps(stream, skip))
        bringingIn = read;
    FighterState::unserialize(stream, skip);
}

OnGroundActionsRoot::OnGroundActionsRoot(GameServices* game, Fighter* fighter) : FighterState(game, fighter, -1) {
    shooting = addChild<Shooting>(*this, game, fighter, false);
    throwingGrenadeUpside = addChild<ThrowingGrenadeUpside>(*this, game, fighter);
    reloading = addChild<Reloading>(*this, game, fighter);
    noAction = addChild<NoAction>(*this, game, fighter);
    stabbing = addChild<Stabbing>(*this, game, fighter);
    changingWeapon = addChild<ChangingWeapon>(*this, game, fighter);
}

ProneActionsRoot::ProneActionsRoot(GameServices* game, Fighter* fighter) : FighterState(game, fighter, -1) {
    shooting = addChild<Shooting>(*this, game, fighter, false);
    reloading = addChild<Reloading>(*this, game, fighter);
    noAction = addChild<NoAction>(*this, game, fighter);
}

void ProneActionsRoot::serialize(std::ostream& stream) {
    writeBool(stream, actionsEnabled);
    FighterState::serialize(stream);
}

void ProneActionsRoot::unserialize(std::istream& stream, bool skip) {
    bool read = true;
    readBool(stream, read, false);
    if (keeps(stream, skip))
        actionsEnabled = read;
    FighterState::unserialize(stream, skip);
}

OverWallActionsRoot::OverWallActionsRoot(GameServices* game, Fighter* fighter) : FighterState(game, fighter, -1) {
    shooting = addChild<Shooting>(*this, game, fighter, true);
    noAction = addChild<NoAction>(*this, game, fighter);
}

PassengerActionsRoot::PassengerActionsRoot(GameServices* game, Fighter* fighter) : FighterState(game, fighter, -1) {
    shooting = addChild<Shooting>(*this, game, fighter, false);
    throwingGrenadeUpside = addChild<ThrowingGrenadeUpside>(*this, game, fighter);
    reloading = addChild<Reloading>(*this, game, fighter);
    noAction = addChild<NoActionWithAuxiliaryAnimation>(*this, game, fighter);
    changingWeapon = addChild<ChangingWeapon>(*this, game, fighter);
}

void WithActionsRoot::serialize(std::ostream& stream) {
    writeFields(stream);
    FighterState::serialize(stream);
    actionsRoot()->serialize(stream);
}

void WithActionsRoot::unserialize(std::istream& stream, bool skip) {
    readFields(stream, skip);
    FighterState::unserialize(stream, skip);
    if (!stream.fail())
        actionsRoot()->unserialize(stream, skip);
}

// On the ground.

Walking::Walking(GameServices* game, Fighter* fighter) : FighterState(game, fighter, -1) {
    walkingForwards = addChild<WalkingForwards>(*this, game, fighter);
    walkingBackwards = addChild<WalkingBackwards>(*this, game, fighter);
}

void StandingState::serialize(std::ostream& stream) {
    writeFloat(stream, minFireDot);
    writeVector3(stream, rememberedDirection);
    FighterState::serialize(stream);
}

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

CrouchMoving::CrouchMoving(GameServices* game, Fighter* fighter) : FighterState(game, fighter, -1) {
    crouchForwards = addChild<CrouchForwards>(*this, game, fighter);
    crouchBackwards = addChild<CrouchBackwards>(*this, game, fighter);
}

OnGround::OnGround(GameServices* game, Fighter* fighter) : WithActionsRoot(game, fighter, -1) {
    walking = addChild<Walking>(*this, game, fighter);
    running = addChild<Running>(*this, game, fighter);
    still = addChild<Still>(*this, game, fighter, STILL_MIN_FIRE_DOT);
    stillAgainstWall = addChild<StillAgainstWall>(*this, game, fighter);
    crouchStill = addChild<CrouchStill>(*this, game, fighter, STILL_MIN_FIRE_DOT);
    crouchAgainstWall = addChild<CrouchAgainstWall>(*this, game, fighter);
    crouchMoving = addChild<CrouchMoving>(*this, game, fighter);
    stopping = addChild<Stopping>(*this, game, fighter);
    actions = addChild<OnGroundActionsRoot>(*this, game, fighter);
    actions->setListener(this);
}

// Swimming.

SwimmingActionsRoot::SwimmingActionsRoot(GameServices* game, Fighter* fighter) : FighterState(game, fighter, -1) {
    noAction = addChild<NoAction>(*this, game, fighter);
    swingingKnife = addChild<SwingingKnife>(*this, game, fighter, false);
}

Swimming::Swimming(GameServices* game, Fighter* fighter) : WithActionsRoot(game, fighter, -1) {
    swimmingForward = addChild<SwimmingForward>(*this, game, fighter);
    swimmingStill = addChild<SwimmingStill>(*this, game, fighter);
    actions = addChild<SwimmingActionsRoot>(*this, game, fighter);
}

// Falling.

FallingActionsRoot::FallingActionsRoot(GameServices* game, Fighter* fighter) : FighterState(game, fighter, -1) {
    noAction = addChild<NoAction>(*this, game, fighter);
    swingingKnife = addChild<SwingingKnife>(*this, game, fighter, false);
}

Falling::Falling(GameServices* game, Fighter* fighter) : WithActionsRoot(game, fighter, -1) {
    actions = addChild<FallingActionsRoot>(*this, game, fighter);
}

FallingDown::FallingDown(GameServices* game, Fighter* fighter) : FighterState(game, fighter, -1) {
    falling = addChild<Falling>(*this, game, fighter);
    skyDiving = addChild<SkyDiving>(*this, game, fighter);
    arrivingGround = addChild<ArrivingGround>(*this, game, fighter);
}

// Climbing.

Climbing::Climbing(GameServices* game, Fighter* fighter) : FighterState(game, fighter, 15) {
    throwingSelfOver = addChild<ThrowingSelfOver>(*this, game, fighter);
    jumping = addChild<Jumping>(*this, game, fighter);
    liftingUp = addChild<LiftingUp>(*this, game, fighter);
}

void Climbing::serialize(std::ostream& stream) {
    writeFloat(stream, height);
    writeVector3(stream, wallNormal);
    writeUInt8(stream, wallKind);
    FighterState::serialize(stream);
}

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

void LadderMoveState::unserialize(std::istream& stream, bool skip) {
    float height = 0.0f;
    readFloat(stream, height, false);
    if (keeps(stream, skip))
        limitHeight() = height;
    FighterState::unserialize(stream, skip);
}

ClimbingLadder::ClimbingLadder(GameServices* game, Fighter* fighter) : FighterState(game, fighter, 16) {
    endingClimbingUpLadder = addChild<EndingClimbingUpLadder>(*this, game, fighter);
    throwingSelfOver = addChild<ThrowingSelfOver>(*this, game, fighter);
    climbingSwitch = addChild<ClimbingSwitch>(*this, game, fighter);
    climbingUpLadder = addChild<ClimbingUpLadder>(*this, game, fighter);
    climbingDownLadder = addChild<ClimbingDownLadder>(*this, game, fighter);
    climbingLadderStill = addChild<ClimbingLadderStill>(*this, game, fighter);
}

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
        ladderObject = objectId >= 0 && owner() ? owner()->getRegistry().findStaticObject(objectId) : nullptr;
        ladderPosition = position;
        ladderFacing = facing;
        ladderFlag = flag;
    }
    FighterState::unserialize(stream, skip);
}

// Out of the fight.

RequestingStrike::RequestingStrike(GameServices* game, Fighter* fighter) : FighterState(game, fighter, -1) {
    const CharacterSpec* spec = fighter->getCharacterSpec();
    timeLeft = spec ? spec->REQUEST_STRIKE_TIME : CharacterSpec().REQUEST_STRIKE_TIME;
}

void RequestingStrike::serialize(std::ostream& stream) {
    writeFloat(stream, timeLeft);
    FighterState::serialize(stream);
}

void RequestingStrike::unserialize(std::istream& stream, bool skip) {
    float time = 0.0f;
    readFloat(stream, time, false);
    if (keeps(stream, skip))
        timeLeft = time;
    FighterState::unserialize(stream, skip);
}

Wounded::Wounded(GameServices* game, Fighter* fighter) : FighterState(game, fighter, -1) {
    woundedStill = addChild<WoundedStill>(*this, game, fighter);
    woundedMovingForward = addChild<WoundedMovingForward>(*this, game, fighter);
    requestingStrike = addChild<RequestingStrike>(*this, game, fighter);
    animating = addChild<Animating>(*this, game, fighter);
}

void Wounded::serialize(std::ostream& stream) {
    writeFloat(stream, autoDeathTimer);
    writeFloat(stream, suicideHoldTimer);
    FighterState::serialize(stream);
}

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

void ProneStill::unserialize(std::istream& stream, bool skip) {
    Ogre::Vector3 direction;
    readVector3(stream, direction, false);
    if (keeps(stream, skip))
        bodyDirection = direction;
    FighterState::unserialize(stream, skip);
}

Prone::Prone(GameServices* game, Fighter* fighter) : WithActionsRoot(game, fighter, -1) {
    proneStill = addChild<ProneStill>(*this, game, fighter);
    proneMovingForward = addChild<ProneMovingForward>(*this, game, fighter);
    actions = addChild<ProneActionsRoot>(*this, game, fighter);
}

GoingProne::GoingProne(GameServices* game, Fighter* fighter) : FighterState(game, fighter, -1) {
    goingProneStill = addChild<GoingProneStill>(*this, game, fighter);
    goingProneDiving = addChild<GoingProneDiving>(*this, game, fighter);
}

ShootingOverWall::ShootingOverWall(GameServices* game, Fighter* fighter) : WithActionsRoot(game, fighter, 19) {
    actions = addChild<OverWallActionsRoot>(*this, game, fighter);
    crouchStill = addChild<CrouchStill>(*this, game, fighter, STILL_MIN_FIRE_DOT);
    still = addChild<Still>(*this, game, fighter, STILL_MIN_FIRE_DOT);
    still->casual = false;
}

void ShootingOverWall::writeFields(std::ostream& stream) {
    writeFloat(stream, wallHeight);
    writeVector3(stream, wallNormal);
}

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

TravellingInVehicle::TravellingInVehicle(GameServices* game, Fighter* fighter) : FighterState(game, fighter, -1) {
    passengerActions = addChild<PassengerActionsRoot>(*this, game, fighter);
    noActionHiddenWeapon = addChild<NoActionHiddenWeapon>(*this, game, fighter);
}

void TravellingInVehicle::serialize(std::ostream& stream) {
    const bool passenger = passengerActions->status() == RUNNING;
    writeUInt8(stream, passenger ? 1 : 0);
    FighterState::serialize(stream);
    if (passenger)
        passengerActions->serialize(stream);
    else
        noActionHiddenWeapon->serialize(stream);
}

void TravellingInVehicle::unserialize(std::istream& stream, bool skip) {
    int32_t lead = 0;
    readUInt8(stream, lead, false);
    FighterState::unserialize(stream, skip);
    if (stream.fail())
        return;
    if (lead == 1)
        passengerActions->unserialize(stream, skip);
    else
        noActionHiddenWeapon->unserialize(stream, skip);
}

InVehicle::InVehicle(GameServices* game, Fighter* fighter) : FighterState(game, fighter, -1) {
    drivingInVehicle = addChild<DrivingInVehicle>(*this, game, fighter);
    travellingInVehicle = addChild<TravellingInVehicle>(*this, game, fighter);
    travellingHiddenInVehicle = addChild<TravellingHiddenInVehicle>(*this, game, fighter);
    gunnerHiddenInVehicle = addChild<GunnerHiddenInVehicle>(*this, game, fighter);
}

void EnteringVehicle::serialize(std::ostream& stream) {
    writeInt32(stream, vehicle ? vehicle->getId() : -1);
    writeUInt32(stream, static_cast<uint32_t>(seatIndex));
    FighterState::serialize(stream);
}

void EnteringVehicle::unserialize(std::istream& stream, bool skip) {
    int32_t vehicleId = -1;
    uint32_t seat = 0;
    readInt32(stream, vehicleId, false);
    readUInt32(stream, seat, false);
    if (keeps(stream, skip)) {
        vehicle = vehicleId >= 0 && owner() ? owner()->getRegistry().findVehicle(vehicleId) : nullptr;
        seatIndex = static_cast<int32_t>(seat);
    }
    FighterState::unserialize(stream, skip);
}

// The root, its children in wire order.

Root::Root(GameServices* game, Fighter* fighter) : FighterState(game, fighter, -1) {
    onGround = addChild<OnGround>(*this, game, fighter);
    swimming = addChild<Swimming>(*this, game, fighter);
    fallingDown = addChild<FallingDown>(*this, game, fighter);
    climbing = addChild<Climbing>(*this, game, fighter);
    climbingLadder = addChild<ClimbingLadder>(*this, game, fighter);
    dead = addChild<Dead>(*this, game, fighter);
    beingStunned = addChild<BeingStunned>(*this, game, fighter);
    wounded = addChild<Wounded>(*this, game, fighter);
    surrendering = addChild<Surrendering>(*this, game, fighter);
    prone = addChild<Prone>(*this, game, fighter);
    goingProne = addChild<GoingProne>(*this, game, fighter);
    leavingProne = addChild<LeavingProne>(*this, game, fighter);
    shootingOverWall = addChild<ShootingOverWall>(*this, game, fighter);
    requestingStrike = addChild<RequestingStrike>(*this, game, fighter);
    inVehicle = addChild<InVehicle>(*this, game, fighter);
    enteringVehicle = addChild<EnteringVehicle>(*this, game, fighter);
    leavingVehicle = addChild<LeavingVehicle>(*this, game, fighter);
    celebratingStab = addChild<CelebratingStab>(*this, game, fighter);
    setName("root");
    assignPathNames();
}

}  // namespace FighterStates
