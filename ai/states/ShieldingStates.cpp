#include "ai/states/ShieldingStates.h"

#include "ai/states/FightingBase.h"
#include "ai/states/MovingStates.h"
#include "ai/states/VehicleStates.h"
#include "ai/states/WaitingForTime.h"

namespace FighterAiStates {

namespace {

// A walk that arrives close to its point without keeping clear of others.
void setCloseApproach(Moving& moving) {
    moving.setSeparationRadius(0.0f);
    moving.setArrivalDistance(2.0f);
}

}  // namespace

Shielding::Shielding(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {
    moving = createSubState<Moving>();
    setCloseApproach(*moving);
    idling = createSubState<IdlingInVehicle>();
    waiting = createSubState<WaitingForTime>();
    waiting->setCrouch(true);
}

void Shielding::setTarget(Character* soldier) { target = handleOf(soldier); }

Deploying::Deploying(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {
    moving = createSubState<Moving>();
    setCloseApproach(*moving);
    doingDeploy = createSubState<DoingDeploy>();
    idling = createSubState<IdlingInVehicle>();
    waiting = createSubState<WaitingForTime>();
    waiting->setDuration(1.5f);
}

DoingDeploy::DoingDeploy(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {}

}  // namespace FighterAiStates
