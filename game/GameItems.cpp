#include "game/Game.h"

// Loose items, bullets and vehicles in the world; each comes with its own
// kind of object.

void Game::updateItems(float) {}
void Game::updateBullets(float) {}
void Game::updateVehicles(float) {}
