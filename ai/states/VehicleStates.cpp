#include "ai/states/VehicleStates.h"

#include "ai/states/DrivingStates.h"
#include "ai/states/Idling.h"
#include "ai/states/WeaponStates.h"

namespace FighterAiStates {

EnteringVehicle::EnteringVehicle(Game* game, FighterAi* ai) : Moving(game, ai) {
    // Seeks the seat rather than arriving near it.
    announce = false;
    arrivalDistance = 0.0f;
    run = true;
}

IdlingInVehicle::IdlingInVehicle(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {}

FightingInVehicle::FightingInVehicle(Game* game, FighterAi* ai) : FightingBase(game, ai) {
    weaponsRoot = createSubState<WeaponsRoot>();
    gunnerWeaponsRoot = createSubState<GunnerWeaponsRoot>();
}

SupportingInVehicle::SupportingInVehicle(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {
    fighting = createSubState<FightingInVehicle>();
    idling = createSubState<IdlingInVehicle>();
}

GunnerWeaponsRoot::GunnerWeaponsRoot(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {}

ProtectingVehicle::ProtectingVehicle(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {
    enteringVehicle = createSubState<EnteringVehicle>();
    driving = createSubState<Driving>();
    driving->setStopToFight(false);
    driving->setLeaveAtDestination(false);
    idling = createSubState<Idling>();
}

}  // namespace FighterAiStates
