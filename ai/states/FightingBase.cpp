#include "ai/states/FightingBase.h"

#include "soldiers/Character.h"

namespace FighterAiStates {

ZKT::Handle<Character> handleOf(const Character* soldier) {
    return soldier ? soldier->acquireHandle() : ZKT::Handle<Character>();
}

FightingBase::FightingBase(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {}

void FightingBase::setTarget(Character* soldier) { target = handleOf(soldier); }

void FightingBase::clearTarget() { target.release(); }

}  // namespace FighterAiStates
