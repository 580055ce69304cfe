// The commander's block choices around a base and towards an enemy.
#include "factions/CommanderAi.h"

#include "core/RandomGenerator.h"
#include "factions/GovernArea.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <cmath>

namespace {

// The ground-plane direction between two block centres, normalised unless
// it is too short to tell.
Ogre::Vector3 groundDirection(const WorldBlock* from, const WorldBlock* to) {
    Ogre::Vector3 d = to->getCenter() - from->getCenter();
    d.y = 0.0f;
    float length = d.length();
    // When both centres share a ground position the near-zero vector goes back as it is, because
    // dividing by its length would blow up the values.
    if (length > 1e-8f)
        d /= length;
    return d;
}

// Of the blocks next to block (water left out when asked), the first with
// the lowest score of its direction from block; none scores 1000 or more.
template <typename Score>
WorldBlock* lowestScoringNeighbour(const BlockGrid& grid, WorldBlock* block, bool skipWater, Score score) {
    int32_t column = 0, row = 0;
    block->getGridIndex(column, row);
    int32_t firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
    grid.getWideBlockRange(column, row, firstColumn, firstRow, lastColumn, lastRow, 1);
    float best = 1000.0f;
    WorldBlock* result = nullptr;
    for (int32_t c = firstColumn; c <= lastColumn; ++c) {
        for (int32_t r = firstRow; r <= lastRow; ++r) {
            WorldBlock* candidate = grid.getBlock(c, r);
            if (!candidate || candidate == block || (skipWater && candidate->hasWater()))
                continue;
            const float value = score(groundDirection(block, candidate));
            // Strictly less, so on a tie the block met first, column by column and then by row,
            // stays the choice.
            if (value < best) {
                best = value;
                result = candidate;
            }
        }
    }
    return result;
}

}  // namespace

WorldBlock* CommanderAi::getRandomBlockAround(WorldBlock* block, int32_t spread) const {
    int32_t column = 0, row = 0;
    block->getGridIndex(column, row);
    int32_t firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
    grid->getBlockRange(column, row, firstColumn, firstRow, lastColumn, lastRow, spread);
    // Both ends of the range count, hence the + 1: columns 3 to 7 give 3 plus a remainder of 0 to
    // 4. Nothing here rules out drawing the block itself.
    column = firstColumn + randomInt() % (lastColumn - firstColumn + 1);
    row = firstRow + randomInt() % (lastRow - firstRow + 1);
    return grid->getBlock(column, row);
}

WorldBlock* CommanderAi::findFrontBlock(WorldBlock* block, WorldBlock* towards) const {
    return findAlignedBlock(block, towards, 1.0f);
}

WorldBlock* CommanderAi::findRearBlock(WorldBlock* block, WorldBlock* towards) const {
    return findAlignedBlock(block, towards, -1.0f);
}

WorldBlock* CommanderAi::findRightFlankBlock(WorldBlock* block, WorldBlock* towards) const {
    return findSideBlock(block, towards, 0.0f, 1.0f);
}

WorldBlock* CommanderAi::findLeftFlankBlock(WorldBlock* block, WorldBlock* towards) const {
    return findSideBlock(block, towards, 0.0f, -1.0f);
}

// The score is the gap between the cosine of the two directions and the alignment. With the enemy
// due +x and alignment 1, the neighbour at +x scores 0, one diagonally ahead 0.29 and the one at
// -x 2. Water is left out here, unlike for the flanks.
WorldBlock* CommanderAi::findAlignedBlock(WorldBlock* block, WorldBlock* towards, float alignment) const {
    const Ogre::Vector3 e = groundDirection(block, towards);
    return lowestScoringNeighbour(*grid, block, true, [&](const Ogre::Vector3& d) {
        return std::fabs(d.x * e.x + d.z * e.z - alignment);
    });
}

// The first term compares the part along the line to the enemy, the second the part across it.
// With the enemy due +x the across part is just d.z, so for the right flank the neighbour at +z
// scores 0 and the one between +x and +z 0.71 + 0.29 = 1. If both blocks are the same, each
// neighbour scores 1 and the first is taken.
WorldBlock* CommanderAi::findSideBlock(WorldBlock* block, WorldBlock* towards, float along, float across) const {
    const Ogre::Vector3 e = groundDirection(block, towards);
    return lowestScoringNeighbour(*grid, block, false, [&](const Ogre::Vector3& d) {
        return std::fabs(d.x * e.x + d.z * e.z - along) + std::fabs((d.z * e.x - d.x * e.z) - across);
    });
}

WorldBlock* CommanderAi::pickSideBase(const std::vector<GovernArea*>& enemyBases, WorldBlock* target) const {
    std::vector<GovernArea*> candidates;
    for (GovernArea* base : enemyBases)
        if (base->isCapturable() && base->getWorldBlock() != target)
            candidates.push_back(base);
    // Leaves before the draw, since a remainder by a size of zero is undefined.
    if (candidates.empty())
        return nullptr;
    // The shared generator keeps a seeded run repeatable.
    return candidates[size_t(randomInt()) % candidates.size()]->getWorldBlock();
}
