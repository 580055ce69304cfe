/*
 * Turns a straight ground line into the sequence of grid blocks it passes, and tests such a line
 * against the wall segments of trench lines. A walk starts with start, which converts both points
 * to block indices and steps along the axis with the larger index difference; next is then called
 * until isDone reports that the main steps and the fill steps are used up. The position is
 * recomputed from the step number on each call, so no rounding error builds up. The wall test is
 * independent of the walk and keeps no state.
 */
#include "ai/BlockLineWalker.h"

#include "core/Log.h"
#include "core/geometry/Intersections.h"
#include "world/BlockGrid.h"
#include "world/StaticObject.h"
#include "world/TrenchLine.h"
#include "world/World.h"
#include "world/WorldBlock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Keeps a coordinate one unit inside the border: in a world of size 512, -5 becomes 1 and 600
// becomes 511.
float clampToWorld(float value, float size) {
    return std::min(std::max(value, 1.0f), size - 1.0f);
}

}  // namespace

void BlockLineWalker::start(const BlockGrid* walkGrid, const Ogre::Vector3& from, const Ogre::Vector3& to,
                            bool withFill) {
    grid = walkGrid;
    // Both totals start at zero, so if the block lookup below fails, isDone is true at once and
    // next is not due.
    stepCount = 0;
    steps = 0;
    fillSteps = 0;
    fillCount = 0;
    slope = 1.0f;
    direction = 1;
    xMajor = false;
    fill = withFill;

    const float size = grid->getWorld() ? grid->getWorld()->getSize() : 0.0f;
    Ogre::Vector3 a = from;
    Ogre::Vector3 b = to;
    a.x = clampToWorld(a.x, size);
    a.z = clampToWorld(a.z, size);
    b.x = clampToWorld(b.x, size);
    b.z = clampToWorld(b.z, size);

    const WorldBlock* startBlock = grid->getBlockAt(a);
    const WorldBlock* endBlock = grid->getBlockAt(b);
    // Without a grid there is nothing to walk.
    if (!startBlock || !endBlock)
        return;
    startBlock->getGridIndex(startColumn, startRow);
    lastColumn = startColumn;
    lastRow = startRow;
    // Start and end in one block give a single step with no slope, which also keeps the divisions
    // below away from a zero difference.
    if (startBlock == endBlock) {
        endColumn = startColumn;
        endRow = startRow;
        slope = 0.0f;
        direction = 0;
        steps = 1;
        xMajor = true;
        return;
    }
    endBlock->getGridIndex(endColumn, endRow);
    const int32_t dx = endColumn - startColumn;
    const int32_t dz = endRow - startRow;
    xMajor = std::abs(dx) >= std::abs(dz);
    // A diagonal tie with fill follows the line itself, which decides the
    // corner blocks.
    if (fill && std::abs(dx) == std::abs(dz))
        xMajor = std::abs(b.x - a.x) >= std::abs(b.z - a.z);
    if (xMajor) {
        // The slope is signed and counts minor indices per major step. From column 2, row 3 to
        // column 6, row 5 it is 0.5, with 5 main steps and, with fill, 2 more for the row changes.
        slope = float(dz) / float(std::abs(dx));
        direction = dx > 0 ? 1 : -1;
        steps = std::abs(dx) + 1;
        fillSteps = fill ? std::abs(dz) : 0;
    } else {
        slope = float(dx) / float(std::abs(dz));
        direction = dz > 0 ? 1 : -1;
        steps = std::abs(dz) + 1;
        fillSteps = fill ? std::abs(dx) : 0;
    }
}

WorldBlock* BlockLineWalker::next() {
    const int32_t i = stepCount;
    int32_t column;
    int32_t row;
    if (xMajor) {
        column = startColumn + i * direction;
        // The cast drops the fraction: from row 3 with slope 0.5 the rows are 3, 3, 4, 4, 5.
        row = int32_t(float(startRow) + slope * float(i));
    } else {
        row = startRow + i * direction;
        column = int32_t(float(startColumn) + slope * float(i));
    }
    bool fillStep = false;
    if (fill) {
        const bool minorChanged = xMajor ? row != lastRow : column != lastColumn;
        if (minorChanged) {
            fillStep = true;
            const int32_t newColumn = column;
            const int32_t newRow = row;
            // The extra block keeps the old minor index.
            if (xMajor)
                row = lastRow;
            else
                column = lastColumn;
            // Storing the new index while stepCount stays put makes the next call compute the same
            // step again, find no change and return the real block. In the example above, step 2
            // gives column 4, row 3 first and then column 4, row 4.
            lastColumn = newColumn;
            lastRow = newRow;
        } else {
            lastColumn = column;
            lastRow = row;
        }
    }
    WorldBlock* block = grid->getBlock(column, row);
    if (!block) {
        log("WARNING: invalid block: x,z = " + std::to_string(column) + ", " + std::to_string(row) +
            ", sx,sz = " + std::to_string(startColumn) + ", " + std::to_string(startRow) +
            " ex,ez = " + std::to_string(endColumn) + ", " + std::to_string(endRow) +
            " dir=" + std::to_string(direction) + " k=" + std::to_string(slope) + " i=" + std::to_string(i) +
            " steps=" + std::to_string(steps) + " domx=" + (xMajor ? "1" : "0"));
        // An index outside the grid is logged and moved to the nearest edge block, so the walk
        // goes on.
        column = std::min(std::max(column, 0), grid->getColumnCount() - 1);
        row = std::min(std::max(row, 0), grid->getRowCount() - 1);
        block = grid->getBlock(column, row);
    }
    if (fillStep)
        ++fillCount;
    else
        ++stepCount;
    return block;
}

Ogre::AxisAlignedBox wallTestBox(const Ogre::AxisAlignedBox& localBox) {
    if (!localBox.isFinite())
        return Ogre::AxisAlignedBox(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_SCALE);
    Ogre::Vector3 low = localBox.getMinimum();
    Ogre::Vector3 high = localBox.getMaximum();
    // Only the height is stretched: a box from 0 to 2 reaches from -100 to 102.
    low.y -= 100.0f;
    high.y += 100.0f;
    return Ogre::AxisAlignedBox(low, high);
}

bool segmentCrossesTrenchLines(const std::vector<TrenchLine*>& lines, const Ogre::Vector3& from,
                               const Ogre::Vector3& to) {
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    // The length ignores height. A crossing at or beyond it lies past the end point and does not
    // count; without lines the result is false.
    const float length = std::sqrt(dx * dx + dz * dz);
    for (const TrenchLine* line : lines) {
        for (int32_t i = 0; i < line->getSegmentCount(); ++i) {
            const StaticObject* object = line->getSegmentObject(i);
            float distance = 0.0f;
            if (segmentCrossesBoxPlane(from, to, wallTestBox(object->getLocalBox()), object->getInverseTransform(),
                                       distance) &&
                distance < length)
                return true;
        }
    }
    return false;
}
