#pragma once

#include <cstdint>

// A weapon's sync id is the weapon id counter's value when it is made.
// The game's constructor sets the counter back to 0.
void resetWeaponIds();
// The id the next weapon gets.
int32_t peekWeaponId();
