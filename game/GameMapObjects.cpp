#include "game/Game.h"

// The static world of objects.svg comes with the map loader.
void Game::loadMapObjects(const std::string&) {}

// Blocks learn their static objects, lines and platforms with the world
// model's static geometry.
void Game::assignStaticsToBlocks(const std::vector<StaticObject*>&, const std::vector<TrenchLine*>&,
                                 const std::vector<Platform*>&) {}

// Ladders stand on walls; walls come with the world model's wall lines.
void Game::attachLadder(const Ogre::Vector3&, bool, const std::string&) {}
