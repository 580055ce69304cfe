#include "game/Game.h"

// Which blocks are fully simulated follows the users' characters; without
// them every block stays inactive.
void Game::activateBlocksAround(WorldBlock*, Person*) {}
