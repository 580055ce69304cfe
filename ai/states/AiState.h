#pragma once

#include "core/State.h"

// A state of an AI behaviour tree: the state machine plus the AI that owns
// the tree, which every state acts through. States pass both down to every
// sub-state they create.
template <class Ai>
class AiState : public State {
public:
    AiState(Game* game, Ai* ai) : State(game), ai(ai) {}

    Ai* getAi() const { return ai; }

protected:
    Ai* ai;
};
