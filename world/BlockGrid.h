#pragma once

// The world and its grid of blocks: lookups by position and index, the
// ground and water heights, what stands near a block or along a line, and
// the route networks. The game owns one and hands it out by reference.
class BlockGrid {
public:
    BlockGrid() = default;
    BlockGrid(const BlockGrid&) = delete;
    BlockGrid& operator=(const BlockGrid&) = delete;
};
