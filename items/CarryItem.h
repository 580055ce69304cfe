#pragma once

#include <cstdint>

// A carry item's sync id is the carry item id counter's value when it is made.
// The game's constructor sets the counter back to 0.
void resetCarryItemIdCounter();
// The id the next carry item gets.
int32_t getCarryItemIdCounter();
