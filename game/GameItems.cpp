#include "game/Game.h"

#include "app/headless/VisualManagerInterface.h"
#include "items/FreeItem.h"

#include <string>

// Loose items, bullets and vehicles in the world; each comes with its own
// kind of object.

namespace {

// Item names number on across games, so that a name is never reused while
// the program runs.
int32_t freeItemCount = 0;

}  // namespace

FreeItem* Game::createFreeItemObject(const std::string& modelName, const std::string& texture) {
    FreeItem* item = new FreeItem();
    item->setup("FreeItem" + std::to_string(++freeItemCount), this);
    if (visualManager)
        item->setVisualObject(visualManager->createItemVisual(item, modelName, texture));
    return item;
}

void Game::updateItems(float) {}
void Game::updateBullets(float) {}
void Game::updateVehicles(float) {}
