#include "ai/states/MovingStates.h"

#include "ai/states/CoverStates.h"
#include "ai/states/VehicleStates.h"

namespace FighterAiStates {

Moving::Moving(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {}

void Moving::setTarget(const Ogre::Vector3& point) {
    target = point;
    lastRequestedTarget = point;
}

Following::Following(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {}

ExecutingCommandMoving::ExecutingCommandMoving(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {}

ExecutingSquadCommand::ExecutingSquadCommand(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {
    commandMoving = createSubState<ExecutingCommandMoving>();
    takingCover = createSubState<TakingCover>();
}

ExecutingSquadCommandOrFollowing::ExecutingSquadCommandOrFollowing(Game* game, FighterAi* ai)
    : AiState<FighterAi>(game, ai) {
    takingCover = createSubState<TakingCover>();
    takingCover->setExtraSubState(std::make_unique<CrouchingNearLeader>(game, ai));
    squadCommand = createSubState<ExecutingSquadCommand>();
    following = createSubState<Following>();
    enteringVehicle = createSubState<EnteringVehicle>();
}

}  // namespace FighterAiStates
