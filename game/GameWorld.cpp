/*
 * Builds the world and its blocks through the block grid, reporting each loading stage before its
 * work starts.
 */
#include "game/Game.h"

#include "core/Log.h"
#include "world/BlockGrid.h"
#include "world/World.h"

void Game::createWorld() {
    reportLoadingProgress(this, "world", -1.0f);
    blockGrid->resetWorld(new World(blockGrid.get(), this));
    // The grid must already hold the new world here.
    blockGrid->getWorld()->loadTerrain();
    reportLoadingProgress(this, "fog", -1.0f);
    blockGrid->createFog();
}

void Game::createWorldBlocks() {
    reportLoadingProgress(this, "world blocks", -1.0f);
    blockGrid->createWorldBlocks(this, visualManager);
}
