#pragma once

#include <cstdint>

// A grenade's sync id is the grenade id counter's value when it is made.
// The game's constructor sets the counter back to 0.
void resetGrenadeIds();
// The id the next grenade gets.
int32_t peekGrenadeId();
