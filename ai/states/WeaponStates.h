/*
 * Declares the weapon states of a FighterAi as two roots and the states they point to. WeaponsRoot
 * holds pointers to a shooting, a melee and a waiting state for use on foot;
 * WeaponsRootAgainstVehicle holds one to the rocket state. The roots and the attacking states each
 * have their own setTarget and their own handle, so a root's target and that of its sub-state are
 * separate values. Timers live inside the states and are exposed through getters.
 */
#pragma once

#include "ai/states/AiState.h"
#include "core/Handle.h"

#include <vector>

class Character;
class FighterAi;

namespace FighterAiStates {

// Forward declarations are enough because the roots store only pointers to these. WaitingForTime
// is not defined further down, so code that calls through getWaiting has to include its definition
// itself.
class MeleeAttacking;
class Shooting;
class ShootingWithRocket;
class WaitingForTime;

// Weapon use on foot: shooting, melee or a pause.
class WeaponsRoot : public AiState<FighterAi> {
public:
    WeaponsRoot(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    // None drops the enemy; the enemy of grenades is kept while he lives.
    void setTarget(Character* soldier);
    Character* getTarget() const { return target.get(); }
    Character* getKeptTarget() const { return keptTarget.get(); }
    Shooting* getShooting() const { return shooting; }
    MeleeAttacking* getMeleeAttacking() const { return meleeAttacking; }
    WaitingForTime* getWaiting() const { return waiting; }
    float getGrenadeTimer() const { return grenadeTimer; }
    // Stores the value as given, without a clamp. The other timers in these classes have getters
    // but no setter.
    void setGrenadeTimer(float seconds) { grenadeTimer = seconds; }
    float getHoldTimer() const { return holdTimer; }

private:
    // A grenade or a strike at the kept enemy, when the moment is right.
    void decideGrenade();
    void throwGrenadeAt(const Character* enemy);

    // These three pointers have no initialiser, unlike the timers below, so the constructor must
    // set them before a getter is used.
    Shooting* shooting;
    MeleeAttacking* meleeAttacking;
    WaitingForTime* waiting;
    ZKT::Handle<Character> target;
    // A second handle, so that target can be emptied while the enemy for grenades is still known.
    ZKT::Handle<Character> keptTarget;
    float grenadeTimer = 0.0f;
    float holdTimer = 0.0f;
    bool newTarget = false;
    // Kept between decisions so that they allocate nothing once warm.
    std::vector<Character*> hostiles;
};

// Aimed fire.
class Shooting : public AiState<FighterAi> {
public:
    Shooting(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    void setTarget(Character* soldier);
    Character* getTarget() const { return target.get(); }

private:
    ZKT::Handle<Character> target;
    float burstTimer = 0.0f;
    float waitTimer = 0.0f;

public:
    float getBurstTimer() const { return burstTimer; }
    float getWaitTimer() const { return waitTimer; }
};

// Melee attack.
class MeleeAttacking : public AiState<FighterAi> {
public:
    MeleeAttacking(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    void setTarget(Character* soldier);
    Character* getTarget() const { return target.get(); }
    float getAttackTimer() const { return attackTimer; }

private:
    ZKT::Handle<Character> target;
    float attackTimer = 0.0f;
};

// Weapon use against a vehicle.
class WeaponsRootAgainstVehicle : public AiState<FighterAi> {
public:
    WeaponsRootAgainstVehicle(FighterAi* ai);

    // There is no onEnter here, unlike in the other states, so entering this root runs whatever
    // AiState provides.
    void update(float dt) override;
    void onExit() override;

    void setTarget(Character* soldier);
    Character* getTarget() const { return target.get(); }
    ShootingWithRocket* getShootingWithRocket() const { return shootingWithRocket; }

private:
    ShootingWithRocket* shootingWithRocket;
    ZKT::Handle<Character> target;
};

// Rocket fire at a vehicle.
class ShootingWithRocket : public AiState<FighterAi> {
public:
    ShootingWithRocket(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    void setTarget(Character* soldier);
    Character* getTarget() const { return target.get(); }

private:
    ZKT::Handle<Character> target;
    float holdTimer = 0.0f;
    float waitTimer = 0.0f;

public:
    float getHoldTimer() const { return holdTimer; }
    float getWaitTimer() const { return waitTimer; }
};

}  // namespace FighterAiStates
