#include "game/Game.h"

// The server list client comes with the online services; until then a
// server is registered nowhere.

void Game::registerInServerList() {}

void Game::updateServerListEntry() {}
