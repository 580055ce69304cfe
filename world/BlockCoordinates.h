#pragma once

#include <cstdint>
#include <string>

class WorldBlock;

// "column row" of the block; "-1 -1" without one.
std::string formatBlockCoordinates(const WorldBlock* block);
// Sets both from the first two blank-separated fields (a field that does not
// begin with a number reads 0); fewer than two fields leave both as they were.
void parseBlockCoordinates(const std::string& text, int32_t& column, int32_t& row);
