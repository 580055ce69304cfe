#pragma once

#include "core/State.h"

#include <memory>
#include <utility>

class GameServices;

// A state of an AI behaviour tree: the state machine plus the AI that owns
// the tree, which every state acts through. States pass both down to every
// sub-state they create.
template <class Ai>
class AiState : public State {
public:
    AiState(GameServices* game, Ai* ai) : mOwner(game), ai(ai) {}

    // The game the tree acts in.
    GameServices* owner() const { return mOwner; }
    Ai* getAi() const { return ai; }

protected:
    // Builds a sub-state with this state's game and AI and appends it.
    template <class T, class... Args>
    T* createSubState(Args&&... args) {
        return addSubState(std::make_unique<T>(mOwner, ai, std::forward<Args>(args)...));
    }

    GameServices* mOwner;
    Ai* ai;
};
