#pragma once

#include "soldiers/FighterStates.h"

#include <OgreVector.h>

#include <cstdint>

class Character;
class ContentTables;

// The top of the soldier's action tree.
namespace FighterStates {

class BeingStunned;
class CelebratingStab;
class Climbing;
class ClimbingLadder;
class Dead;
class EnteringVehicle;
class FallingDown;
class GoingProne;
class InVehicle;
class LeavingProne;
class LeavingVehicle;
class OnGround;
class Prone;
class RequestingStrike;
class ShootingOverWall;
class Surrendering;
class Swimming;
class Wounded;

// Whether the character may start the call of that index; without content
// tables only "no call" may be started.
bool mayRequestCall(const ContentTables* content, Character* character, int32_t callIndex);

// The top of the tree, named "root".
class Root : public FighterState {
public:
    static const int32_t SQUAD_CHANNEL_COUNT = 2;

    Root(Fighter* fighter);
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

}  // namespace FighterStates
