#pragma once

#include "core/State.h"

#include <memory>
#include <utility>

// A state of an AI behaviour tree: the state machine plus the AI that owns
// the tree, which every state acts through and takes its game from. States
// pass the AI down to every sub-state they create.
template <class Ai>
class AiState : public State {
public:
    explicit AiState(Ai* ai) : ai(ai) {}

    // The game the tree acts in: always its AI's.
    auto owner() const { return ai->getGame(); }
    Ai* getAi() const { return ai; }

protected:
    // Builds a sub-state with this state's AI and appends it.
    template <class T, class... Args>
    T* createSubState(Args&&... args) {
        return addSubState(std::make_unique<T>(ai, std::forward<Args>(args)...));
    }

    Ai* ai;
};
