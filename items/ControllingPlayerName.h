#pragma once

#include <string>

class Character;

// The name of the player who controls the character; empty for AI soldiers
// (and, until users carry their names, for everyone).
std::string getControllingPlayerName(const Character* character);
