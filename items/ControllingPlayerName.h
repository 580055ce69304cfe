#pragma once

#include <string>

class Character;

// The name of the player who controls the character: the name of his
// machine's player record when that record has a player id; empty for AI
// soldiers and for no character.
std::string getControllingPlayerName(const Character* character);
