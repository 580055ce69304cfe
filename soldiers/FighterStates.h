#pragma once

#include "core/State.h"

class Fighter;

namespace FighterStates {

// The root of the soldier's action tree.
class Root : public State {
public:
    Root(Game* game, Fighter* fighter) : State(game), mFighter(fighter) {}

    Fighter* getFighter() const { return mFighter; }

private:
    Fighter* mFighter;
};

}  // namespace FighterStates
