#pragma once

#include "items/ItemKey.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Character;
class Game;

// One of the places that hold items for a character. Containers hold no items
// of their own: they are made for one operation and act on the character's
// person, the world and the game.
class ItemContainer {
public:
    virtual ~ItemContainer() = default;

    // Appends the keys of what the container offers or holds.
    virtual void listKeys(std::vector<ItemKey>& keys) = 0;
};

// Kind 0 world, 1 weapon rack, 2 backpack, 3 stash, 4 equipment. The name is
// the soldier group whose offer a weapon rack shows (empty: the character's
// own). Other kinds give none with a warning.
std::unique_ptr<ItemContainer> createItemContainer(int32_t kind, Game* game, Character* character,
                                                   const std::string& name);
