/*
 * Carries a block's grid position to text and back; parsing yields plain numbers and looks up no
 * block.
 */
#include "world/BlockCoordinates.h"

#include "world/WorldBlock.h"

#include <cstdlib>
#include <limits>
#include <sstream>

namespace {

// strtol gives 0 without a leading number and stops at the first other character, so "12abc" reads
// 12; clamping before the narrowing makes "3000000000" read 2147483647 instead of wrapping.
int32_t leadingInteger(const std::string& field) {
    long value = std::strtol(field.c_str(), nullptr, 10);
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

}  // namespace

std::string formatBlockCoordinates(const WorldBlock* block) {
    int32_t column = -1;
    int32_t row = -1;
    if (block)
        block->getGridIndex(column, row);
    return std::to_string(column) + " " + std::to_string(row);
}

void parseBlockCoordinates(const std::string& text, int32_t& column, int32_t& row) {
    std::istringstream fields(text);
    std::string first;
    std::string second;
    if (!(fields >> first >> second))
        return;
    column = leadingInteger(first);
    row = leadingInteger(second);
}
