#include "ai/states/CoverStates.h"

namespace FighterAiStates {

TakingCover::TakingCover(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {
    usingCover = createSubState<UsingCover>();
}

void TakingCover::setExtraSubState(std::unique_ptr<State> state) { extra = addSubState(std::move(state)); }

UsingCover::UsingCover(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {}

LeavingCover::LeavingCover(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {}

TakingCoverFromExplosion::TakingCoverFromExplosion(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {}

CrouchingNearLeader::CrouchingNearLeader(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {}

}  // namespace FighterAiStates
