#pragma once

#include "ai/states/AiState.h"
#include "ai/states/FightingBase.h"
#include "ai/states/MovingStates.h"
#include "core/Handle.h"

#include <vector>

class Character;
class FighterAi;
class Vehicle;

namespace FighterAiStates {

class Driving;
class GunnerWeaponsRoot;
class Idling;
class WeaponsRoot;

// Walks to a vehicle and boards it.
class EnteringVehicle : public Moving {
public:
    EnteringVehicle(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    // Another vehicle starts the count of progress afresh.
    void setVehicle(Vehicle* value);
    Vehicle* getVehicle() const { return vehicle; }
    // The soldier has come no nearer to the vehicle for a while: its seat
    // is out of his reach (crowded, or off the paths he can walk).
    bool isStalled() const { return stallTimer < 0.0f; }
    // A stalled soldier gives the vehicle up and keeps off vehicles for a
    // while, so that his parent turns to his orders; true when he did.
    bool giveUpIfStalled();

private:
    void resetProgress();

    Vehicle* vehicle = nullptr;
    float closestDistance = 0.0f;
    float stallTimer = 0.0f;
};

// Does nothing: the idle child of several states.
class IdlingInVehicle : public AiState<FighterAi> {
public:
    IdlingInVehicle(FighterAi* ai);
};

// Fights from a vehicle seat or a stationary weapon.
class FightingInVehicle : public FightingBase {
public:
    FightingInVehicle(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void setTarget(Character* soldier) override;

    WeaponsRoot* getWeaponsRoot() const { return weaponsRoot; }
    GunnerWeaponsRoot* getGunnerWeaponsRoot() const { return gunnerWeaponsRoot; }
    State* getChosen() const { return chosen; }
    float getNoEnemiesTimer() const { return noEnemiesTimer; }
    void setNoEnemiesTimer(float seconds) { noEnemiesTimer = seconds; }

private:
    WeaponsRoot* weaponsRoot;
    GunnerWeaponsRoot* gunnerWeaponsRoot;
    State* chosen = nullptr;
    float noEnemiesTimer = -1.0f;
};

// A squad member in a vehicle seat.
class SupportingInVehicle : public AiState<FighterAi> {
public:
    SupportingInVehicle(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    FightingInVehicle* getFighting() const { return fighting; }
    IdlingInVehicle* getIdling() const { return idling; }
    State* getChosen() const { return chosen; }

private:
    FightingInVehicle* fighting;
    IdlingInVehicle* idling;
    State* chosen = nullptr;
};

// Turret aiming and fire of a gunner seat.
class GunnerWeaponsRoot : public AiState<FighterAi> {
public:
    GunnerWeaponsRoot(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    // None keeps the last enemy only while he lives.
    void setTarget(Character* soldier);
    Character* getTarget() const { return target.get(); }
    Character* getKeptTarget() const { return keptTarget.get(); }

private:
    ZKT::Handle<Character> target;
    ZKT::Handle<Character> keptTarget;
    float aimTimer = 0.0f;
};

// A soldier ordered to guard a vehicle: boards, drives or waits by it.
class ProtectingVehicle : public AiState<FighterAi> {
public:
    ProtectingVehicle(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    // Where a protecting driver goes: away to another own base when his
    // destination is lost or under fire.
    void driverUpdate(float dt);

    EnteringVehicle* getEnteringVehicle() const { return enteringVehicle; }
    Driving* getDriving() const { return driving; }
    Idling* getIdling() const { return idling; }

private:
    EnteringVehicle* enteringVehicle;
    Driving* driving;
    Idling* idling;
    float vehicleCheckTimer = 0.0f;
    float alertTimer = 0.0f;
    float monitorTimer = 0.0f;
    // Kept between steps so that the checks allocate nothing.
    std::vector<Vehicle*> nearVehicles;
};

}  // namespace FighterAiStates
