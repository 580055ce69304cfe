#include "game/Game.h"

// The match flow: starting and restarting matches, dividing the bases,
// reinforcements and the victory timer. The rules come with the match; until
// then a battle has no match to run.

void Game::startInitialMatch() {}
void Game::restartMatch(const MatchSettings&) {}
void Game::assignBlocksToBases() {}
void Game::updateReinforcements(float) {}
void Game::updateFactionsAndWinTimer(float) {}
