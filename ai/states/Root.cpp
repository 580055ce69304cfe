#include "ai/states/Root.h"

namespace FighterAiStates {

// The tree below the root comes with the behaviour states.
Root::Root(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {}

}  // namespace FighterAiStates
