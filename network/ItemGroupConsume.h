#pragma once

#include "items/PickupId.h"

class Character;
class GameServices;

// Uses each picked part up from the container it lies in; a weapon used up
// from the equipment leaves the character's hands.
class ItemGroupConsume : public PickupId::ExtractInterface {
public:
    ItemGroupConsume(GameServices* game, Character* character) : game(game), character(character) {}

    bool extract(PickupId& owner, const PickupId& part) override;

private:
    GameServices* game;
    Character* character;
};
