#pragma once

#include "soldiers/AnimationControlHandler.h"
#include "soldiers/FighterStates.h"
#include "world/StaticObject.h"

#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>

// Over a wall, and up and down a ladder.
namespace FighterStates {

class ThrowingSelfOver;

class Jumping : public PlainState, public AnimationControlHandler {
public:
    Jumping(Fighter* fighter) : PlainState(fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
    void handleEvents(const std::vector<AnimationControl>& events, const Animation& animation, float time,
                      float dt) override;
};

class LiftingUp : public PlainState {
public:
    LiftingUp(Fighter* fighter) : PlainState(fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
};

// Over a wall: jumps, lifts himself up and throws himself over, starting
// where the wall's height needs it.
class Climbing : public FighterState {
public:
    Climbing(Fighter* fighter);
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
    EndingClimbingUpLadder(Fighter* fighter) : PlainState(fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

// Swings round from the ladder's back to its front.
class ClimbingSwitch : public FighterState {
public:
    ClimbingSwitch(Fighter* fighter) : FighterState(fighter, -1) {}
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
    LadderMoveState(Fighter* fighter) : FighterState(fighter, -1) {}
    void serialize(std::ostream& stream) override;
    void unserialize(std::istream& stream, bool skip) override;

protected:
    virtual float& limitHeight() = 0;
};

class ClimbingUpLadder : public LadderMoveState {
public:
    ClimbingUpLadder(Fighter* fighter) : LadderMoveState(fighter) {}
    void onEnter() override;
    void update(float dt) override;

    float topHeight = 0.0f;

protected:
    float& limitHeight() override { return topHeight; }
};

class ClimbingDownLadder : public LadderMoveState {
public:
    ClimbingDownLadder(Fighter* fighter) : LadderMoveState(fighter) {}
    void onEnter() override;
    void update(float dt) override;

    float bottomHeight = 0.0f;

protected:
    float& limitHeight() override { return bottomHeight; }
};

class ClimbingLadderStill : public PlainState {
public:
    ClimbingLadderStill(Fighter* fighter) : PlainState(fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
};

class ClimbingLadder : public FighterState {
public:
    ClimbingLadder(Fighter* fighter);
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

}  // namespace FighterStates
