#pragma once

#include "soldiers/AnimationControlHandler.h"
#include "soldiers/FighterStates.h"

// In the air: falling, sky diving and the landing.
namespace FighterStates {

class NoAction;
class SwingingKnife;

class FallingActionsRoot : public FighterState {
public:
    FallingActionsRoot(Fighter* fighter);
    void update(float dt) override;
    void onExit() override;

    NoAction* noAction;
    SwingingKnife* swingingKnife;
};

class Falling : public WithActionsRoot {
public:
    Falling(Fighter* fighter);
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    FallingActionsRoot* actions;

protected:
    State* actionsRoot() const override { return actions; }
};

class SkyDiving : public PlainState {
public:
    SkyDiving(Fighter* fighter) : PlainState(fighter, 0) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

class ArrivingGround : public PlainState, public AnimationControlHandler {
public:
    ArrivingGround(Fighter* fighter) : PlainState(fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
    void handleEvents(const std::vector<AnimationControl>& events, const Animation& animation, float time,
                      float dt) override;
};

// Through the air until the landing has ended.
class FallingDown : public FighterState {
public:
    FallingDown(Fighter* fighter);
    void update(float dt) override;

    Falling* falling;
    SkyDiving* skyDiving;
    ArrivingGround* arrivingGround;
};

}  // namespace FighterStates
