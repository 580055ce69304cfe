#pragma once

#include "soldiers/AnimationControlHandler.h"
#include "soldiers/FighterStates.h"

#include <OgreVector.h>

// Swimming in deep water.
namespace FighterStates {

class NoAction;
class SwingingKnife;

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
    SwimmingForward(Fighter* fighter);
    ~SwimmingForward() override;
    void onEnter() override;
    void update(float dt) override;

    SwimmingForwardAnimationControlHandler* handler;
};

class SwimmingStill : public PlainState {
public:
    SwimmingStill(Fighter* fighter) : PlainState(fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
};

class SwimmingActionsRoot : public FighterState {
public:
    SwimmingActionsRoot(Fighter* fighter);
    void update(float dt) override;

    NoAction* noAction;
    SwingingKnife* swingingKnife;
};

// The weapon stays out of the world while he swims.
class Swimming : public WithActionsRoot {
public:
    Swimming(Fighter* fighter);
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    SwimmingStill* swimmingStill;
    SwimmingForward* swimmingForward;
    SwimmingActionsRoot* actions;

protected:
    State* actionsRoot() const override { return actions; }
};

}  // namespace FighterStates
