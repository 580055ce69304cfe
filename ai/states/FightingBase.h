#pragma once

#include "ai/states/AiState.h"
#include "core/Handle.h"

class Character;
class FighterAi;

namespace FighterAiStates {

// Base of the two fighting hubs: after a reaction time it chooses the enemy
// fought now at a steady rate, drops him when he dies and keeps the last
// one's position as the alarm position.
class FightingBase : public AiState<FighterAi> {
public:
    FightingBase(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    // None drops the current enemy.
    virtual void setTarget(Character* soldier);
    // Forgets the enemy, chooses again at the next update and spoils the
    // aim.
    virtual void clearTarget();
    Character* getTarget() const { return target.get(); }
    Character* getLastTarget() const { return lastTarget.get(); }
    float getReactionTimer() const { return reactionTimer; }

protected:
    float chooseTimer = 0.0f;
    ZKT::Handle<Character> lastTarget;
    ZKT::Handle<Character> target;
    float reactionTimer = 0.0f;
};

// The character's handle, or an empty one for none.
ZKT::Handle<Character> handleOf(const Character* soldier);
// The handle was given a soldier, who may have gone away since.
bool holds(const ZKT::Handle<Character>& handle);
// The handle points to a soldier whose person lives.
bool isAlive(const ZKT::Handle<Character>& handle);

}  // namespace FighterAiStates
