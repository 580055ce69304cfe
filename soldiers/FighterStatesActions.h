#pragma once

#include "soldiers/AnimationControlHandler.h"
#include "soldiers/FighterStates.h"

#include <cstdint>
#include <iosfwd>

// The soldier's hands beside his movement: firing, cycling, reloading,
// changing weapons, and the action roots the movement states run.
namespace FighterStates {

class Stabbing;
class ThrowingGrenadeUpside;
class Using;

class NoAction : public PlainState {
public:
    NoAction(Fighter* fighter) : PlainState(fighter, -1) {}
};

class NoActionHiddenWeapon : public PlainState {
public:
    NoActionHiddenWeapon(Fighter* fighter) : PlainState(fighter, -1) {}
    void onEnter() override;
    void onExit() override;
};

class NoActionWithAuxiliaryAnimation : public PlainState {
public:
    NoActionWithAuxiliaryAnimation(Fighter* fighter) : PlainState(fighter, 3) {}
    void onEnter() override;
    void onExit() override;
};

class Firing : public PlainState {
public:
    Firing(Fighter* fighter) : PlainState(fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    int32_t shotsFired = 0;
    bool shotTaken = false;

private:
    void shoot(float dt, bool lastOfBurst);
};

class Cycling : public PlainState {
public:
    Cycling(Fighter* fighter) : PlainState(fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

class CelebrateFiring : public PlainState {
public:
    CelebrateFiring(Fighter* fighter) : PlainState(fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

// A weapon in use; once read from the wire its trigger counts as held.
class Shooting : public FighterState {
public:
    Shooting(Fighter* fighter, bool overWall);
    void unserialize(std::istream& stream, bool skip) override;
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
    // Fire let go, or reload asked for.
    bool wantsToStop() const;

    Firing* firing;
    Cycling* cycling;
    Using* usingItem;
    CelebrateFiring* celebrateFiring;
    bool overWall;
};

class ReloadingMagazine : public PlainState, public AnimationControlHandler {
public:
    ReloadingMagazine(Fighter* fighter) : PlainState(fighter, 8) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
    void handleEvents(const std::vector<AnimationControl>& events, const Animation& animation, float time,
                      float dt) override;
};

class ReloadingOneAtATime : public PlainState, public AnimationControlHandler {
public:
    ReloadingOneAtATime(Fighter* fighter) : PlainState(fighter, 8) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
    void handleEvents(const std::vector<AnimationControl>& events, const Animation& animation, float time,
                      float dt) override;

    bool magazineFull = false;
};

class Reloading : public FighterState {
public:
    Reloading(Fighter* fighter);
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    ReloadingMagazine* reloadingMagazine;
    ReloadingOneAtATime* reloadingOneAtATime;
    State* chosenReload = nullptr;
};

class ChangingWeapon : public FighterState {
public:
    ChangingWeapon(Fighter* fighter) : FighterState(fighter, 9) {}
    void serialize(std::ostream& stream) override;
    void unserialize(std::istream& stream, bool skip) override;
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    bool afterUse = false;
    bool bringingIn = false;
};

class OnGroundActionsRoot : public FighterState {
public:
    // Told when the soldier has taken another weapon in hand.
    class Listener {
    public:
        virtual void onWeaponChanged() = 0;

    protected:
        ~Listener() = default;
    };

    OnGroundActionsRoot(Fighter* fighter);
    void setListener(Listener* newListener) { listener = newListener; }
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    Shooting* shooting;
    ThrowingGrenadeUpside* throwingGrenadeUpside;
    Reloading* reloading;
    NoAction* noAction;
    Stabbing* stabbing;
    ChangingWeapon* changingWeapon;
    Listener* listener = nullptr;
    int32_t weaponIndex = -1;

private:
    // Equip and transfer requests are served while the hands are idle; they
    // stay set until the item moves or the actions end.
    void serveItemRequests();
};

class ProneActionsRoot : public FighterState {
public:
    ProneActionsRoot(Fighter* fighter);
    bool mayMove() override;
    void serialize(std::ostream& stream) override;
    void unserialize(std::istream& stream, bool skip) override;
    void onEnter() override;
    void update(float dt) override;

    Shooting* shooting;
    Reloading* reloading;
    NoAction* noAction;
    bool actionsEnabled = true;
};

class OverWallActionsRoot : public FighterState {
public:
    OverWallActionsRoot(Fighter* fighter);
    bool mayMove() override;
    void onEnter() override;
    void update(float dt) override;

    Shooting* shooting;
    NoAction* noAction;
};

// The on-ground actions of a passenger, without stabbing and item requests.
class PassengerActionsRoot : public FighterState {
public:
    PassengerActionsRoot(Fighter* fighter);
    void onEnter() override;
    void update(float dt) override;

    Shooting* shooting;
    ThrowingGrenadeUpside* throwingGrenadeUpside;
    Reloading* reloading;
    NoActionWithAuxiliaryAnimation* noAction;
    ChangingWeapon* changingWeapon;
};

}  // namespace FighterStates
