#pragma once

#include "ai/states/AiState.h"
#include "core/Handle.h"

class Character;
class FighterAi;

namespace FighterAiStates {

// Base of the two fighting hubs: the enemy fought now.
class FightingBase : public AiState<FighterAi> {
public:
    FightingBase(Game* game, FighterAi* ai);

    // None drops the current enemy.
    virtual void setTarget(Character* soldier);
    virtual void clearTarget();
    Character* getTarget() const { return target.get(); }
    Character* getLastTarget() const { return lastTarget.get(); }

protected:
    float chooseTimer = 0.0f;
    ZKT::Handle<Character> lastTarget;
    ZKT::Handle<Character> target;
    float reactionTimer = 0.0f;
};

// The character's handle, or an empty one for none.
ZKT::Handle<Character> handleOf(const Character* soldier);

}  // namespace FighterAiStates
