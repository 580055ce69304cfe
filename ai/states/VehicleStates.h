#pragma once

#include "ai/states/AiState.h"
#include "ai/states/FightingBase.h"
#include "ai/states/MovingStates.h"
#include "core/Handle.h"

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
    EnteringVehicle(Game* game, FighterAi* ai);

    // Boarding comes with the vehicle states; until then the state keeps
    // the soldier where he is rather than walk to a target it never set.
    void onEnter() override {}
    void update(float) override {}
    void onExit() override {}

    void setVehicle(Vehicle* value) { vehicle = value; }
    Vehicle* getVehicle() const { return vehicle; }

private:
    Vehicle* vehicle = nullptr;
};

// Does nothing: the idle child of several states.
class IdlingInVehicle : public AiState<FighterAi> {
public:
    IdlingInVehicle(Game* game, FighterAi* ai);
};

// Fights from a vehicle seat or a stationary weapon.
class FightingInVehicle : public FightingBase {
public:
    FightingInVehicle(Game* game, FighterAi* ai);

    WeaponsRoot* getWeaponsRoot() const { return weaponsRoot; }
    GunnerWeaponsRoot* getGunnerWeaponsRoot() const { return gunnerWeaponsRoot; }

private:
    WeaponsRoot* weaponsRoot;
    GunnerWeaponsRoot* gunnerWeaponsRoot;
    State* chosen = nullptr;
    float noEnemiesTimer = -1.0f;
};

// A squad member in a vehicle seat.
class SupportingInVehicle : public AiState<FighterAi> {
public:
    SupportingInVehicle(Game* game, FighterAi* ai);

    FightingInVehicle* getFighting() const { return fighting; }
    IdlingInVehicle* getIdling() const { return idling; }

private:
    FightingInVehicle* fighting;
    IdlingInVehicle* idling;
    State* chosen = nullptr;
};

// Turret aiming and fire of a gunner seat.
class GunnerWeaponsRoot : public AiState<FighterAi> {
public:
    GunnerWeaponsRoot(Game* game, FighterAi* ai);

    void setTarget(Character* soldier) { target = handleOf(soldier); }
    Character* getTarget() const { return target.get(); }

private:
    ZKT::Handle<Character> target;
    ZKT::Handle<Character> keptTarget;
    float aimTimer = 0.0f;
};

// A soldier ordered to guard a vehicle: boards, drives or waits by it.
class ProtectingVehicle : public AiState<FighterAi> {
public:
    ProtectingVehicle(Game* game, FighterAi* ai);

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
};

}  // namespace FighterAiStates
