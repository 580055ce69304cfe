#pragma once

#include <cstdint>

struct ItemDropParameters;

// The whole part of x, plus one with the probability of its fraction (one
// draw of the global generator).
int32_t randomRound(float x);
// How many of a stack of n reach the ground when its carrier dies: the
// player's or the AI's factor of the definition's drop parameters; all of
// them without a definition.
int32_t dropCount(int32_t n, bool player, const ItemDropParameters* parameters);
