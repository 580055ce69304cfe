#pragma once

#include "definitions/Modifiers.h"

class Character;
class Game;

// Adds the enabled value modifier of the kind of the character's carried
// item (its carry slot holds one of a listed definition) and then of the
// weapon in hand to the value. Items without a definition add nothing.
void applyItemModifiers(const Game* game, const Character* character, ItemModifiers::ValueKind kind, float& value);
