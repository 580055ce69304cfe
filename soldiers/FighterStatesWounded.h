#pragma once

#include "soldiers/AnimationControlHandler.h"
#include "soldiers/FighterStates.h"

#include <cstdint>
#include <iosfwd>

// Out of the fight: dead, stunned, surrendering and wounded.
namespace FighterStates {

class RequestingStrike;

class Dead : public PlainState {
public:
    Dead(Fighter* fighter) : PlainState(fighter, -1) {}
    void onEnter() override;
};

class BeingStunned : public PlainState {
public:
    BeingStunned(Fighter* fighter) : PlainState(fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

class Surrendering : public PlainState {
public:
    Surrendering(Fighter* fighter) : PlainState(fighter, 11) {}
    void onEnter() override;
    void onExit() override;
};

class WoundedStill : public PlainState {
public:
    WoundedStill(Fighter* fighter) : PlainState(fighter, -1) {}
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
    WoundedMovingForward(Fighter* fighter);
    ~WoundedMovingForward() override;
    void onEnter() override;
    void update(float dt) override;

    WoundedMovingForwardAnimationControlHandler* handler;
};

class Animating : public PlainState {
public:
    Animating(Fighter* fighter) : PlainState(fighter, -1) {}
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

    Wounded(Fighter* fighter);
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

}  // namespace FighterStates
