#pragma once

#include <cstdint>

struct DropRecord;

// The whole part of x, plus one with the probability of its fraction (one
// draw of the global generator).
int32_t randomRound(float x);
// How many of a stack of n reach the ground when its carrier dies: the
// player's or the AI's factor of the record.
int32_t dropCount(int32_t n, bool player, const DropRecord& record);
