#pragma once

#include "ai/states/AiState.h"

class FighterAi;

namespace FighterAiStates {

// The top of a soldier's behaviour tree.
class Root : public AiState<FighterAi> {
public:
    Root(Game* game, FighterAi* ai);
};

}  // namespace FighterAiStates
