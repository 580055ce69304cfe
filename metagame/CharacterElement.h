#pragma once

#include <cstdint>

class Game;
class VirtualCharacter;

// The soldier of that character id (its person's id) that only the virtual
// simulation of an inactive block runs; none when no block holds one.
// Soldiers in full simulation are not searched.
VirtualCharacter* findVirtualCharacterByPersonId(const Game& game, int32_t characterId);
