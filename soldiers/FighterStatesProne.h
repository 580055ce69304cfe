/*
 * Takes a soldier to the ground, keeps him there and brings him up again. GoingProne chooses
 * between a drop and a dive and leaves the prone flag set when it exits. Prone then switches
 * between lying still and crawling or turning, with its actions updated beside that movement, and
 * LeavingProne clears the flag. During a crawl, a handler turns push events of the animation into
 * strokes and shares the turn limit and the dot with its state.
 */
#pragma once

#include "soldiers/AnimationControlHandler.h"
#include "soldiers/FighterStates.h"
#include "soldiers/FighterStatesActions.h"

#include <OgreVector.h>

#include <iosfwd>

// Lying down, crawling and getting up.
namespace FighterStates {

class ProneStill : public FighterState {
public:
    ProneStill(Fighter* fighter) : FighterState(fighter, -1) {}
    void serialize(std::ostream& stream) override;
    void unserialize(std::istream& stream, bool skip) override;
    void onEnter() override;
    void update(float dt) override;

    // Facing taken on entry; the aim is held within a cone around it.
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
    // Cosine, so a smaller value allows a larger turn. Valid only during the dispatch.
    float turnLimit = 0.0f;
    // Dot of aim and move direction for the current step, set by the owner.
    float moveDot = 0.0f;
};

class ProneMovingForward : public PlainState {
public:
    ProneMovingForward(Fighter* fighter);
    ~ProneMovingForward() override;
    void onEnter() override;
    void update(float dt) override;

    // Owned: created in the constructor, deleted in the destructor.
    ProneMovingForwardAnimationControlHandler* handler;
};

class Prone : public WithActionsRoot {
public:
    Prone(Fighter* fighter);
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
    GoingProneStill(Fighter* fighter) : PlainState(fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
};

class GoingProneDiving : public PlainState {
public:
    GoingProneDiving(Fighter* fighter) : PlainState(fighter, 20) {}
    void onEnter() override;
    void update(float dt) override;
};

class GoingProne : public FighterState {
public:
    GoingProne(Fighter* fighter);
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    // One of the two children below, set in onEnter before update uses it.
    State* chosenChild = nullptr;
    GoingProneStill* goingProneStill;
    GoingProneDiving* goingProneDiving;
};

class LeavingProne : public PlainState {
public:
    LeavingProne(Fighter* fighter) : PlainState(fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

}  // namespace FighterStates
