/*
 * Counts a set duration down from entry and ends itself below zero; a zero duration thus ends at
 * the first step that takes any time.
 */
#include "ai/states/WaitingForTime.h"

#include "ai/FighterAi.h"
#include "soldiers/CharacterControl.h"

namespace FighterAiStates {

WaitingForTime::WaitingForTime(FighterAi* ai) : AiState<FighterAi>(ai) {}

void WaitingForTime::onEnter() {
    remaining = duration;
    if (crouch)
        ai->getControl()->setCrouch(true);
}

void WaitingForTime::update(float dt) {
    remaining -= dt;
    if (remaining < 0.0f)
        end();
}

void WaitingForTime::onExit() {
    if (crouch)
        ai->getControl()->setCrouch(false);
}

}  // namespace FighterAiStates
