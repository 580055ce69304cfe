#include "factions/CommanderAi.h"

void CommanderAi::init(Game* newGame, AiSystem* newAiSystem) {
    game = newGame;
    aiSystem = newAiSystem;
}

// The commander's decisions come with factions and command.
void CommanderAi::update(float) {
    ++updateCount;
}

// The commander keeps no plans between updates yet.
void CommanderAi::onMatchStart() {}
void CommanderAi::onGameLoaded() {}
