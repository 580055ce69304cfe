/*
 * Declares the states of a soldier who holds his place, at cover or in the open, and the move that
 * takes him over it. The two free-standing poses share a base that carries a facing and a dot
 * product threshold and overrides both halves of the wire form. The over-wall state keeps its own
 * standing and crouching children beside a separate actions tree, so pose and action can change
 * independently.
 */
#pragma once

#include "soldiers/FighterStates.h"
#include "soldiers/FighterStatesActions.h"

#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>

// Standing or crouching still, against a wall, over a wall, and the vault
// over an obstacle.
namespace FighterStates {

// Standing or crouching still: the facing it keeps on the wire.
class StandingState : public FighterState {
public:
    StandingState(Fighter* fighter, int32_t flagIndex, float fireDot)
        : FighterState(fighter, flagIndex), minFireDot(fireDot) {}
    // Writer and reader are a pair: a change to the bytes of one needs the same change in the
    // other, or whatever follows in the stream is misread.
    void serialize(std::ostream& stream) override;
    void unserialize(std::istream& stream, bool skip) override;

    float minFireDot;
    // Starts as a unit vector, so it is a usable direction before anything has been remembered.
    Ogre::Vector3 rememberedDirection = Ogre::Vector3::UNIT_X;
};

class Still : public StandingState {
public:
    // Index 3 is shared with StillAgainstWall, while the crouching states pass -1.
    Still(Fighter* fighter, float fireDot) : StandingState(fighter, 3, fireDot) {}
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
    StillAgainstWall(Fighter* fighter) : PlainState(fighter, 3) {}
    void onEnter() override;
    void update(float dt) override;
    // No cover object, or one whose top is less than 1.6 above him.
    bool isLowWall() const;
};

class CrouchStill : public StandingState {
public:
    CrouchStill(Fighter* fighter, float fireDot) : StandingState(fighter, -1, fireDot) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

class CrouchAgainstWall : public PlainState {
public:
    CrouchAgainstWall(Fighter* fighter) : PlainState(fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

class ThrowingSelfOver : public PlainState {
public:
    ThrowingSelfOver(Fighter* fighter) : PlainState(fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

class ShootingOverWall : public WithActionsRoot {
public:
    ShootingOverWall(Fighter* fighter);
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    float wallHeight = 0.0f;
    Ogre::Vector3 wallNormal = Ogre::Vector3::UNIT_X;
    // These three pointers have no default, so the constructor must set them before anything reads
    // them.
    OverWallActionsRoot* actions;
    CrouchStill* crouchStill;
    Still* still;

protected:
    void writeFields(std::ostream& stream) override;
    void readFields(std::istream& stream, bool skip) override;
    State* actionsRoot() const override { return actions; }
};

}  // namespace FighterStates
