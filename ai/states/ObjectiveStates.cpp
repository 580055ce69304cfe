#include "ai/states/ObjectiveStates.h"

#include "ai/states/Idling.h"
#include "ai/states/MedicStates.h"
#include "ai/states/MovingStates.h"
#include "ai/states/VehicleStates.h"

namespace FighterAiStates {

ExecutingObjective::ExecutingObjective(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {
    idling = createSubState<Idling>();
    idling->setAnnounceReinforcements(true);
    moving = createSubState<Moving>();
    moving->setAnnounce(true);
    gatheringSupplies = createSubState<GatheringSupplies>();
    enteringVehicle = createSubState<EnteringVehicle>();
    guarding = createSubState<Guarding>();
}

Guarding::Guarding(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {}

}  // namespace FighterAiStates
