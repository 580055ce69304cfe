#pragma once

#include <OgreAxisAlignedBox.h>
#include <OgreVector.h>

#include <cstdint>
#include <vector>

class BlockGrid;
class TrenchLine;
class WorldBlock;

// Walks the world blocks along a straight ground line by integer steps over
// the grid indices. With fill it also visits the block at each change of the
// minor index, so that consecutive blocks always share an edge. A value made
// on the stack for one walk; it allocates nothing.
class BlockLineWalker {
public:
    // The points are clamped into the world before any block is looked up.
    void start(const BlockGrid* grid, const Ogre::Vector3& from, const Ogre::Vector3& to, bool fill);
    // Call only while the walk is not done.
    WorldBlock* next();
    bool isDone() const { return stepCount >= steps && fillCount >= fillSteps; }

private:
    const BlockGrid* grid = nullptr;
    int32_t stepCount = 0;
    int32_t steps = 0;
    int32_t startColumn = 0;
    int32_t startRow = 0;
    int32_t endColumn = 0;
    int32_t endRow = 0;
    float slope = 1.0f;
    int32_t direction = 1;
    bool xMajor = false;
    bool fill = false;
    int32_t fillSteps = 0;
    int32_t fillCount = 0;
    int32_t lastColumn = 0;
    int32_t lastRow = 0;
};

// A wall segment's box as the line tests use it: reaching 100 below and above
// the object, so that the height of the line does not matter; a null or
// infinite box stands for the unit box.
Ogre::AxisAlignedBox wallTestBox(const Ogre::AxisAlignedBox& localBox);

// The segment from-to crosses the face of a segment of one of the lines, at a
// distance below the segment's own ground length.
bool segmentCrossesTrenchLines(const std::vector<TrenchLine*>& lines, const Ogre::Vector3& from,
                               const Ogre::Vector3& to);
