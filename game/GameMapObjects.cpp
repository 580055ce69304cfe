#include "game/Game.h"

// The static world of objects.svg comes with the map loader.
void Game::loadMapObjects(const std::string&) {}
