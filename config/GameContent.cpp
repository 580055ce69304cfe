#include "game/Game.h"

// The content loaders of the map configuration. Until they are built a map
// has no factions, specifications, visual items or soldiers.

void Game::loadMapConfigFactions() {}
void Game::loadVisualItems() {}
void Game::loadMapConfigResources() {}
void Game::loadItemMeshes() {}
void Game::loadMapConfigSoldiers() {}
