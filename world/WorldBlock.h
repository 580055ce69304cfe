#pragma once

#include <cstdint>

// One cell of the 30 by 30 grid the game cuts the terrain into.
class WorldBlock {
public:
    // Column counts along x, row along z, both from 0.
    void setGridIndex(int32_t column, int32_t row) {
        gridColumn = column;
        gridRow = row;
    }
    void getGridIndex(int32_t& column, int32_t& row) const {
        column = gridColumn;
        row = gridRow;
    }

private:
    int32_t gridColumn = 0;
    int32_t gridRow = 0;
};
