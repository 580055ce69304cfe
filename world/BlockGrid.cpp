/*
 * Cuts the world's square into a grid of blocks and answers which block holds a position and how
 * high the ground is there. createWorldBlocks needs a world and fills the row-by-row block list,
 * the per-block flags and the table of upper edges. Position lookups search that edge table for a
 * column and a row, then turn the pair into a list index. Ground queries try a block's static
 * objects, its platforms and then the terrain. Blocks, networks, lines and platforms are raw
 * pointers freed by the delete methods; unique pointers hold the world and fog.
 */
#include "world/BlockGrid.h"

#include "app/headless/VisualManagerInterface.h"
#include "core/Log.h"
#include "core/OwnedPointers.h"
#include "core/StringUtil.h"
#include "world/Fog.h"
#include "world/Platform.h"
#include "world/RoadNetwork.h"
#include "world/StaticObject.h"
#include "world/TrenchLine.h"
#include "world/World.h"
#include "world/WorldBlock.h"

#include <algorithm>

namespace {

[[noreturn]] void badBlockBoundaries(const WorldBlock* first, const WorldBlock* second) {
    log("ERROR, bad block boundaries, b1 = " + vector3Text(first->getBox().getMaximum()) +
        ", b2 = " + vector3Text(second->getBox().getMinimum()));
    fatalError();
}

// Takes the pointer by reference so that the member itself becomes null; a second call then
// deletes null, which does nothing.
void deleteRoadNetwork(RoadNetwork*& network) {
    delete network;
    network = nullptr;
}

}  // namespace

const int32_t BlockGrid::BLOCK_GRID_SIZE;

BlockGrid::BlockGrid(const std::vector<Vehicle*>& vehicles, const std::vector<Grenade*>& grenades)
    : vehicles(vehicles), grenades(grenades) {}

// The game empties the grid at its own points of teardown; this only keeps a
// grid torn down without them from leaking its blocks.
BlockGrid::~BlockGrid() {
    deleteBlocks();
}

void BlockGrid::resetWorld(World* newWorld) {
    world.reset(newWorld);
}

// Appends to worldBlocks without clearing it, so the list must be empty on entry: a block's place
// in it has to equal its grid index.
void BlockGrid::createWorldBlocks(GameServices* game, Visual::ManagerInterface* visualManager) {
    blockEdges.clear();
    const float size = world->getSize();
    const float width = size / float(blockColumns);
    const float depth = size / float(blockRows);
    // The far edge is the world's own edge: 30 x (size / 30) rounds below the
    // size for many sizes, which would leave a position on the edge blockless.
    auto columnEdge = [&](int32_t column) { return column == blockColumns ? size : float(column) * width; };
    // Neighbouring blocks take their shared edge from the same call, so both get the identical
    // float and the exact comparison in checkBlockSeams holds.
    auto rowEdge = [&](int32_t row) { return row == blockRows ? size : float(row) * depth; };
    worldBlocks.reserve(size_t(blockColumns) * size_t(blockRows));
    blockFlags.assign(size_t(blockColumns) * size_t(blockRows), 0);
    for (int32_t row = 0; row < blockRows; ++row) {
        for (int32_t column = 0; column < blockColumns; ++column) {
            WorldBlock* block = new WorldBlock();
            block->setGame(game);
            block->setBox(Ogre::AxisAlignedBox(columnEdge(column), 0.0f, rowEdge(row),
                                               columnEdge(column + 1), 0.0f, rowEdge(row + 1)));
            block->setGridIndex(column, row);
            if (visualManager) {
                block->setVisualObject(visualManager->createWorldBlockVisual(block));
            }
            // Row-by-row order makes the list position match getBlockIndexOf: column 3 of row 2 is
            // pushed as number 2 * 30 + 3 = 63, counting from 0.
            worldBlocks.push_back(block);
            if (row == 0) {
                blockEdges.push_back(columnEdge(column + 1));
            }
        }
    }
    checkBlockSeams();
}

// Looks only along row 0 and column 0, which settles the other seams too, since createWorldBlocks
// gives a whole column the same x edges and a whole row the same z edges. The full grid must
// exist, as the list is indexed unchecked.
void BlockGrid::checkBlockSeams() const {
    for (int32_t column = 0; column + 1 < blockColumns; ++column) {
        const WorldBlock* left = worldBlocks[size_t(column)];
        const WorldBlock* right = worldBlocks[size_t(column + 1)];
        if (left->getBox().getMaximum().x != right->getBox().getMinimum().x) {
            badBlockBoundaries(left, right);
        }
    }
    for (int32_t row = 0; row + 1 < blockRows; ++row) {
        const WorldBlock* lower = worldBlocks[size_t(row) * size_t(blockColumns)];
        const WorldBlock* upper = worldBlocks[size_t(row + 1) * size_t(blockColumns)];
        if (lower->getBox().getMaximum().z != upper->getBox().getMinimum().z) {
            badBlockBoundaries(lower, upper);
        }
    }
}

// Samples the terrain on a 10 by 10 raster from the block's minimum corner, at 0 to 0.9 of its
// size, so the far edges are left out.
void BlockGrid::classifyBlockWater() {
    for (WorldBlock* block : worldBlocks) {
        const Ogre::AxisAlignedBox& box = block->getBox();
        Ogre::Vector3 size = box.getSize();
        bool nearWater = false;
        bool hasWater = false;
        for (int32_t j = 0; j < 10 && !nearWater; ++j) {
            for (int32_t i = 0; i < 10; ++i) {
                Ogre::Vector3 position(box.getMinimum().x + 0.1f * float(i) * size.x, 0.0f,
                                       box.getMinimum().z + 0.1f * float(j) * size.z);
                float height = world->getHeight(position);
                if (height < WATER_LEVEL) {
                    nearWater = true;
                    // The sample that ends the search also decides this flag: a height of 1.5
                    // marks the block as near water only, 0.5 sets both.
                    hasWater = height < DEEP_WATER_LEVEL;
                    break;
                }
            }
        }
        block->setWaterFlags(nearWater, hasWater);
    }
}

void BlockGrid::deleteBlocks() {
    for (WorldBlock* block : worldBlocks) {
        delete block;
    }
    worldBlocks.clear();
    blockFlags.clear();
}

void BlockGrid::setBlockFlag(const WorldBlock& block, BlockFlag flag, bool on) {
    const int32_t index = getBlockIndex(&block);
    // Without a flag slot, as after deleteBlocks, the call is ignored.
    if (index < 0 || size_t(index) >= blockFlags.size())
        return;
    uint8_t& flags = blockFlags[size_t(index)];
    flags = on ? uint8_t(flags | flag) : uint8_t(flags & ~flag);
}

// The pointers are simply overwritten, so networks from an earlier load must go through
// deleteNetworks first.
void BlockGrid::createNetworks() {
    roadNetwork = new RoadNetwork();
    waterNetwork = new RoadNetwork();
    groundNetwork = new RoadNetwork();
}

void BlockGrid::deleteNetworks() {
    deleteRoadNetwork(roadNetwork);
    deleteRoadNetwork(waterNetwork);
    deleteRoadNetwork(groundNetwork);
}

void BlockGrid::deleteTrenchLines() {
    deleteAll(trenchLines);
}

void BlockGrid::deletePlatforms() {
    deleteAll(platforms);
}

void BlockGrid::createFog() {
    fog.reset(new Fog(this));
}

void BlockGrid::deleteFog() {
    fog.reset();
}

// Finds the first upper edge not below x, which puts an edge position in the lower block: with
// edges 10, 20, 30 and so on, 10 gives column 0 and 10.5 gives column 1. Past the last edge the
// result equals the column count, and a negative x or NaN gives 0, so callers must check the range
// themselves.
int32_t BlockGrid::getColumnAt(float x) const {
    return int32_t(std::lower_bound(blockEdges.begin(), blockEdges.end(), x) - blockEdges.begin());
}

int32_t BlockGrid::getRowAt(float z) const {
    return int32_t(std::lower_bound(blockEdges.begin(), blockEdges.end(), z) - blockEdges.begin());
}

WorldBlock* BlockGrid::getBlockAt(const Ogre::Vector3& position) const {
    if (!world) {
        return nullptr;
    }
    float size = world->getSize();
    // Written so that NaN is refused as well.
    if (!(position.x >= 0.0f && position.z >= 0.0f && position.x <= size && position.z <= size)) {
        return nullptr;
    }
    return getBlock(getColumnAt(position.x), getRowAt(position.z));
}

int32_t BlockGrid::getBlockIndexAt(const Ogre::Vector3& position) const {
    if (!(position.x >= 0.0f && position.z >= 0.0f)) {
        return -1;
    }
    int32_t column = getColumnAt(position.x);
    int32_t row = getRowAt(position.z);
    // Past the last edge the index would name a block of the next row.
    if (column >= blockColumns || row >= blockRows) {
        return -1;
    }
    return getBlockIndexOf(column, row);
}

// Both coordinates are checked before they are merged, since column -1 of row 1 would otherwise
// pass as index 29, a block at the far end of row 0.
WorldBlock* BlockGrid::getBlock(int32_t column, int32_t row) const {
    if (column < 0 || row < 0 || column >= blockColumns || row >= blockRows) {
        return nullptr;
    }
    return getBlockByIndex(getBlockIndexOf(column, row));
}

WorldBlock* BlockGrid::getBlockByIndex(int32_t index) const {
    if (index < 0 || size_t(index) >= worldBlocks.size()) {
        return nullptr;
    }
    return worldBlocks[size_t(index)];
}

int32_t BlockGrid::getBlockIndex(const WorldBlock* block) const {
    int32_t column;
    int32_t row;
    block->getGridIndex(column, row);
    return getBlockIndexOf(column, row);
}

// Both ends are inclusive and clamped to the grid: on 30 columns, column 1 with radius 2 gives 0
// to 3, and 29 gives 27 to 29. A centre outside the grid still yields border blocks: 35 gives 29
// to 29.
void BlockGrid::getBlockRange(int32_t column, int32_t row, int32_t& firstColumn, int32_t& firstRow,
                              int32_t& lastColumn, int32_t& lastRow, int32_t radius) const {
    firstColumn = std::max(0, std::min(blockColumns - 1, column - radius));
    firstRow = std::max(0, std::min(blockRows - 1, row - radius));
    lastColumn = std::max(0, std::min(blockColumns - 1, column + radius));
    lastRow = std::max(0, std::min(blockRows - 1, row + radius));
}

WorldBlock* BlockGrid::getNeighbourBlock(const WorldBlock* block, int32_t columnOffset, int32_t rowOffset) const {
    if (!block)
        return nullptr;
    int32_t column = 0;
    int32_t row = 0;
    block->getGridIndex(column, row);
    return getBlock(column + columnOffset, row + rowOffset);
}

// For a block spanning 100 to 120 on both axes, x = 103 and z = 118 lie 3 from the low x side and
// 2 from the high z side, so the blocks at column - 1, at row + 1 and on that diagonal are
// appended in this order. The block must not be null; neighbours outside the grid are skipped.
void BlockGrid::getBlocksNearBorder(const WorldBlock* block, const Ogre::Vector3& position,
                                    std::vector<WorldBlock*>& out) const {
    const float NEAR_BORDER = 5.0f;
    const Ogre::AxisAlignedBox& box = block->getBox();
    int32_t columnOffset = 0;
    if (position.x - box.getMinimum().x < NEAR_BORDER)
        columnOffset = -1;
    else if (box.getMaximum().x - position.x < NEAR_BORDER)
        columnOffset = 1;
    int32_t rowOffset = 0;
    if (position.z - box.getMinimum().z < NEAR_BORDER)
        rowOffset = -1;
    else if (box.getMaximum().z - position.z < NEAR_BORDER)
        rowOffset = 1;
    if (columnOffset != 0) {
        if (WorldBlock* side = getNeighbourBlock(block, columnOffset, 0))
            out.push_back(side);
    }
    if (rowOffset != 0) {
        if (WorldBlock* side = getNeighbourBlock(block, 0, rowOffset))
            out.push_back(side);
    }
    if (columnOffset != 0 && rowOffset != 0) {
        if (WorldBlock* corner = getNeighbourBlock(block, columnOffset, rowOffset))
            out.push_back(corner);
    }
}

void BlockGrid::getWideBlockRange(int32_t column, int32_t row, int32_t& firstColumn, int32_t& firstRow,
                                  int32_t& lastColumn, int32_t& lastRow, int32_t radius) const {
    getBlockRange(column, row, firstColumn, firstRow, lastColumn, lastRow, radius * getBlockRangeScale());
}

const std::vector<WorldBlock*>& BlockGrid::getFactionBorderBlocks(int32_t factionIndex) const {
    // The index can come from the metagame: a bad one is reported, not thrown.
    static const std::vector<WorldBlock*> NO_BLOCKS;
    if (factionIndex < 0 || size_t(factionIndex) >= factionBorderBlocks.size()) {
        log("CHECK: faction border blocks out of range, index=" + std::to_string(factionIndex));
        return NO_BLOCKS;
    }
    return factionBorderBlocks[size_t(factionIndex)];
}

float BlockGrid::getGroundHeight(const Ogre::Vector3& position, Ogre::Vector3* normal, WorldBlock* block,
                                 Platform** platform, bool includeBoundaries) const {
    if (!block) {
        block = getBlockAt(position);
        if (!block) {
            return getGroundHeightAndNormal(position, normal, nullptr, platform);
        }
    }
    // An object found here outranks platforms and terrain whatever their heights, and *platform is
    // left unwritten, so the caller has to initialise it.
    if (const StaticObject* object = findGroundObject(position, block, includeBoundaries)) {
        if (normal) {
            *normal = Ogre::Vector3::UNIT_Y;
        }
        return object->getTopHeight();
    }
    return getGroundHeightAndNormal(position, normal, block, platform);
}

// The first match in list order wins, even where a later object is higher. The position's y counts
// too, so it must lie within the object's box in height.
const StaticObject* BlockGrid::findGroundObject(const Ogre::Vector3& position, const WorldBlock* block,
                                                bool includeBoundaries) const {
    for (const StaticObject* object : block->getStaticObjects()) {
        if (!(object->isWalkable() || (includeBoundaries && object->isBoundary()))) {
            continue;
        }
        // The world box is a cheap first filter; it can be looser than a rotated object, so the
        // local box makes the final decision.
        if (!object->getWorldBox().contains(position)) {
            continue;
        }
        // transformAffine would skip the projective divide.
        Ogre::Vector3 local = object->getInverseTransform() * position;
        if (object->getLocalBox().contains(local)) {
            return object;
        }
    }
    return nullptr;
}

float BlockGrid::getGroundHeightWithNormal(const Ogre::Vector3& position, Ogre::Vector3& normal,
                                           WorldBlock* block) const {
    return getGroundHeight(position, &normal, block, nullptr, false);
}

float BlockGrid::getGroundHeightWithObject(const Ogre::Vector3& position, WorldBlock* block,
                                           Platform** platform) const {
    return getGroundHeight(position, nullptr, block, platform, false);
}

float BlockGrid::getGroundHeightWithBoundaries(const Ogre::Vector3& position, WorldBlock* block) const {
    return getGroundHeight(position, nullptr, block, nullptr, true);
}

// The first platform that covers the position decides, even if a later one is higher: at 3.5 it
// returns 3.5 with an upright normal, at -0.5 the height and normal come from the terrain while
// *platform still names it.
float BlockGrid::getGroundHeightAndNormal(const Ogre::Vector3& position, Ogre::Vector3* normal, WorldBlock* block,
                                          Platform** platform) const {
    if (!block) {
        block = getBlockAt(position);
    }
    // Cleared up front so the caller reads null when no platform covers the position.
    if (platform) {
        *platform = nullptr;
    }
    if (block) {
        for (Platform* candidate : block->getPlatforms()) {
            float height;
            if (candidate->getHeightAt(position, height)) {
                if (platform) {
                    *platform = candidate;
                }
                if (normal) {
                    *normal = Ogre::Vector3::UNIT_Y;
                }
                if (height > 0.0f) {
                    return height;
                }
                break;
            }
        }
    }
    // A platform at or below 0 lets the terrain answer; it stays reported.
    if (normal) {
        float height;
        *normal = world->getNormalAndHeight(position, &height);
        return height;
    }
    return world->getHeight(position);
}

void BlockGrid::addBlocksNearEdges(const Ogre::Vector3& position, WorldBlock* block,
                                   std::vector<WorldBlock*>& out) const {
    // A null or infinite box has no edge distances to measure, so nothing is appended.
    if (!block || !block->getBox().isFinite())
        return;
    const float NEAR_EDGE = 5.0f;
    const Ogre::AxisAlignedBox& box = block->getBox();
    int32_t column = 0;
    int32_t row = 0;
    block->getGridIndex(column, row);
    int32_t columnStep = 0;
    if (position.x - box.getMinimum().x < NEAR_EDGE)
        columnStep = -1;
    else if (box.getMaximum().x - position.x < NEAR_EDGE)
        columnStep = 1;
    int32_t rowStep = 0;
    if (position.z - box.getMinimum().z < NEAR_EDGE)
        rowStep = -1;
    else if (box.getMaximum().z - position.z < NEAR_EDGE)
        rowStep = 1;
    // getBlock turns steps off the grid into null: in column 0 a step of -1 asks for column -1 and
    // adds nothing. The diagonal needs both steps, otherwise it would repeat a side block or name
    // the block itself.
    WorldBlock* neighbours[3] = {columnStep ? getBlock(column + columnStep, row) : nullptr,
                                 rowStep ? getBlock(column, row + rowStep) : nullptr,
                                 columnStep && rowStep ? getBlock(column + columnStep, row + rowStep) : nullptr};
    for (WorldBlock* neighbour : neighbours)
        if (neighbour)
            out.push_back(neighbour);
}
