#pragma once

#include <cstdint>

class Character;
class Game;
struct ItemModifiers;
struct ValueModifier;

// The number of factions besides one.
int32_t countOtherFactions(const Game* game);
// The i-th faction index other than the given one; -1 when the game has no
// other faction.
int32_t otherFactionIndex(int32_t faction, int32_t i, const Game* game);
// Adds the enabled value modifiers of that kind of the character's carried
// item and current weapon to the value.
void applyItemModifiers(Game* game, Character* character, ValueModifier ItemModifiers::*kind, float& value);
