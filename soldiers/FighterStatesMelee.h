/*
 * Declares the states for hand work: using a tool, throwing a grenade, stabbing, celebrating a
 * stab and calling in a strike. Four of them also take animation control events, so their work is
 * split between the per-update call and handleEvents, which gets the event list, the animation and
 * its time. Stabbing sits one level above its two variants and holds them by pointer, while
 * RequestingStrike counts down a wait.
 */
#pragma once

#include "soldiers/AnimationControlHandler.h"
#include "soldiers/FighterStates.h"

#include <OgreVector.h>

#include <iosfwd>

// Stabs, grenades, tools and radio calls, and the celebration stab.
namespace FighterStates {

class Using : public PlainState, public AnimationControlHandler {
public:
    Using(Fighter* fighter) : PlainState(fighter, 18) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
    void handleEvents(const std::vector<AnimationControl>& events, const Animation& animation, float time,
                      float dt) override;

    float placementTimer = 0.0f;
};

class ThrowingGrenadeUpside : public PlainState, public AnimationControlHandler {
public:
    ThrowingGrenadeUpside(Fighter* fighter) : PlainState(fighter, 7) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
    void handleEvents(const std::vector<AnimationControl>& events, const Animation& animation, float time,
                      float dt) override;

    Ogre::Vector3 throwTarget = Ogre::Vector3::ZERO;
};

class SwingingKnife : public PlainState, public AnimationControlHandler {
public:
    SwingingKnife(Fighter* fighter, bool hides) : PlainState(fighter, 10), hideWeapon(hides) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
    void handleEvents(const std::vector<AnimationControl>& events, const Animation& animation, float time,
                      float dt) override;

    // There is no default: whoever builds the state has to choose, and the constructor stores the
    // choice before the first onEnter.
    bool hideWeapon;
};

class StabbingWithWeapon : public PlainState, public AnimationControlHandler {
public:
    StabbingWithWeapon(Fighter* fighter) : PlainState(fighter, 10) {}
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
    Stabbing(Fighter* fighter);
    // The variants are raw pointers owned here and outside the sub-state list, so releasing them
    // falls to this destructor.
    ~Stabbing() override;
    void update(float dt) override;
    void onExit() override;

    SwingingKnife* swingingKnife;
    StabbingWithWeapon* stabbingWithWeapon;
};

class CelebratingStab : public PlainState {
public:
    CelebratingStab(Fighter* fighter) : PlainState(fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

class RequestingStrike : public FighterState {
public:
    // Waits the specification's strike request time.
    RequestingStrike(Fighter* fighter);
    // The stream carries no field names, so unserialize has to read values in exactly the order
    // and sizes written here. A change to one of the pair needs the same change in the other.
    void serialize(std::ostream& stream) override;
    void unserialize(std::istream& stream, bool skip) override;
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    float timeLeft;
};

}  // namespace FighterStates
