/*
 * Exercises the block grid without a game: position and index lookups, ranges, terrain and water
 * queries, gathering near a block, and combat events. Most tests build a stage that loads flat
 * terrain into a world and then creates the blocks, 30 by 30 of 10 units each. The stage's vehicle
 * and grenade lists are shared with the grid, so a test changes what the grid sees by changing
 * them.
 */
#include "world/BlockGrid.h"

#include "items/Grenade.h"
#include "items/Vehicle.h"
#include "tests/support/FlatTerrain.h"
#include "tests/support/LogCapture.h"
#include "world/World.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using TestSupport::LogCapture;

namespace {

const float GRID_WORLD_SIZE = 300.0f;
// 30 blocks over 300 units.
const float GRID_BLOCK_SIZE = 10.0f;

// The grid alone, over a flat world of 300 units at the given height; no game.
struct StandAloneGrid {
    explicit StandAloneGrid(float height) {
        // The order matters: the terrain is loaded into the world set here, and water can be
        // classified only once the blocks exist over that terrain.
        grid.resetWorld(new World(nullptr, nullptr));
        TestSupport::loadFlatTerrain(*grid.getWorld(), GRID_WORLD_SIZE, height);
        grid.createWorldBlocks(nullptr, nullptr);
        grid.classifyBlockWater();
    }

    // Members are initialised in declaration order, so both lists must stand before the grid that
    // is constructed from them.
    std::vector<Vehicle*> vehicles;
    std::vector<Grenade*> grenades;
    BlockGrid grid{vehicles, grenades};
};

// Works out the index from the block's own column and row, as a check independent of the grid's
// getBlockIndex. Column 0 in row 1 gives 0 + 1 * 30 = 30.
int32_t indexOf(const WorldBlock* block) {
    int32_t column = -1;
    int32_t row = -1;
    block->getGridIndex(column, row);
    return column + row * BlockGrid::BLOCK_GRID_SIZE;
}

}  // namespace

TEST(BlockGridTest, PositionsFindTheirBlockAndEdgesBelongBelow) {
    StandAloneGrid stage(5.0f);
    // Comparisons with NaN are false, so a bounds check that only looks for values too low or too
    // high would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Ogre::Vector3 position;
        int32_t index;  // -1: no block
    };
    // An edge shared by two blocks belongs to the lower one: x = 10 is still column 0 and 10.01 is
    // column 1. The far corner at 300 therefore falls in column 29, row 29, which is 29 + 29 * 30
    // = 899.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, 0},
        {{GRID_BLOCK_SIZE, 0.0f, 0.0f}, 0},
        {{GRID_BLOCK_SIZE + 0.01f, 0.0f, 0.0f}, 1},
        {{0.0f, 0.0f, GRID_BLOCK_SIZE + 0.01f}, 30},
        {{GRID_WORLD_SIZE, 0.0f, GRID_WORLD_SIZE}, 899},
        {{GRID_WORLD_SIZE + 0.01f, 0.0f, 5.0f}, -1},
        {{5.0f, 0.0f, GRID_WORLD_SIZE + 0.01f}, -1},
        {{-0.01f, 0.0f, 5.0f}, -1},
        {{5.0f, 0.0f, -0.01f}, -1},
        {{nan, 0.0f, 5.0f}, -1},
        {{5.0f, 0.0f, nan}, -1},
    };
    for (const Case& c : cases) {
        WorldBlock* block = stage.grid.getBlockAt(c.position);
        if (c.index < 0) {
            EXPECT_EQ(block, nullptr) << c.position;
        } else {
            // Stops the test on null, because indexOf dereferences the block.
            ASSERT_NE(block, nullptr) << c.position;
            EXPECT_EQ(indexOf(block), c.index) << c.position;
            EXPECT_EQ(stage.grid.getBlockIndex(block), c.index) << c.position;
            EXPECT_EQ(stage.grid.getBlockByIndex(c.index), block) << c.position;
        }
        EXPECT_EQ(stage.grid.getBlockIndexAt(c.position), c.index) << c.position;
    }
}

TEST(BlockGridTest, LookupsOutsideTheGridFindNothing) {
    StandAloneGrid stage(5.0f);
    const BlockGrid& grid = stage.grid;
    EXPECT_EQ(grid.getWorldBlocks().size(), 900u);
    // Column and row have to be checked separately: column 30 in row 0 would flatten to index 30,
    // which is a valid block at column 0, row 1.
    for (auto cell : {std::make_pair(-1, 0), {0, -1}, {30, 0}, {0, 30}, {30, 30}})
        EXPECT_EQ(grid.getBlock(cell.first, cell.second), nullptr) << cell.first << "," << cell.second;
    for (int32_t index : {-1, 900, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()})
        EXPECT_EQ(grid.getBlockByIndex(index), nullptr) << index;
    // The last two arguments are column and row offsets, so the first call asks for column -1 and
    // the second for row 30.
    EXPECT_EQ(grid.getNeighbourBlock(grid.getBlock(0, 0), -1, 0), nullptr);
    EXPECT_EQ(grid.getNeighbourBlock(grid.getBlock(29, 29), 0, 1), nullptr);
    EXPECT_EQ(grid.getNeighbourBlock(nullptr, 1, 1), nullptr);
    EXPECT_EQ(grid.getNeighbourBlock(grid.getBlock(0, 0), 1, 1), grid.getBlock(1, 1));

    // A range is clamped to the grid at its corners; the wide one doubles the radius.
    int32_t firstColumn, firstRow, lastColumn, lastRow;
    // Radius 1 around column 0, row 29 spans columns -1 to 1 and rows 28 to 30, cut to 0 to 1 and
    // 28 to 29.
    grid.getBlockRange(0, 29, firstColumn, firstRow, lastColumn, lastRow, 1);
    EXPECT_EQ(std::vector<int32_t>({firstColumn, firstRow, lastColumn, lastRow}), std::vector<int32_t>({0, 28, 1, 29}));
    // Radius 1 becomes 2 here: columns 26 to 30 and rows -1 to 3 are cut to 26 to 29 and 0 to 3.
    grid.getWideBlockRange(28, 1, firstColumn, firstRow, lastColumn, lastRow, 1);
    EXPECT_EQ(std::vector<int32_t>({firstColumn, firstRow, lastColumn, lastRow}), std::vector<int32_t>({26, 0, 29, 3}));

    // Faction indexes come from the metagame: a bad one is reported.
    LogCapture capture;
    EXPECT_TRUE(grid.getFactionBorderBlocks(0).empty());
    EXPECT_TRUE(grid.getFactionBorderBlocks(-1).empty());
    EXPECT_TRUE(capture.contains("CHECK: faction border blocks out of range, index=-1"));
}

TEST(BlockGridTest, WithoutAWorldNoBlockIsFound) {
    std::vector<Vehicle*> vehicles;
    std::vector<Grenade*> grenades;
    BlockGrid grid(vehicles, grenades);
    EXPECT_EQ(grid.getBlockAt(Ogre::Vector3(1.0f, 0.0f, 1.0f)), nullptr);
    EXPECT_EQ(grid.getBlock(0, 0), nullptr);
    EXPECT_EQ(grid.getColumnCount(), BlockGrid::BLOCK_GRID_SIZE);
    // Starts with one entry, so an empty result shows that the call clears the vector even for a
    // null block.
    std::vector<Grenade*> near(1, nullptr);
    grid.gatherFreeItemsNearBlock(nullptr, near);
    EXPECT_TRUE(near.empty());
    EXPECT_EQ(grid.getNearBlockGatherRange(), 0.0f);
}

TEST(BlockGridTest, GroundAndWaterFollowTheTerrain) {
    // The two stages differ only in ground height: at 5 the ground is dry, at 0 its blocks count
    // as having water.
    StandAloneGrid dry(5.0f);
    StandAloneGrid flooded(0.0f);
    const Ogre::Vector3 middle(150.0f, 0.0f, 150.0f);
    const Ogre::Vector3 far(290.0f, 0.0f, 20.0f);
    Ogre::Vector3 normal;
    EXPECT_FLOAT_EQ(dry.grid.getGroundHeightWithNormal(middle, normal, nullptr), 5.0f);
    EXPECT_EQ(normal, Ogre::Vector3::UNIT_Y);
    EXPECT_FLOAT_EQ(dry.grid.getGroundHeightWithObject(middle, nullptr, nullptr), 5.0f);
    EXPECT_EQ(dry.grid.getWaterLevel(middle), BlockGrid::WATER_LEVEL);
    EXPECT_FALSE(dry.grid.getBlockAt(middle)->hasWater());
    EXPECT_FALSE(dry.grid.lineCrossesWater(middle, far, false));

    EXPECT_FLOAT_EQ(flooded.grid.getGroundHeightWithObject(middle, nullptr, nullptr), 0.0f);
    EXPECT_TRUE(flooded.grid.getBlockAt(middle)->hasWater());
    EXPECT_TRUE(flooded.grid.lineCrossesWater(middle, far, false));
    // A line over the grid visits blocks edge to edge from its start to its end.
    std::vector<WorldBlock*> along;
    // Both points lie on block edges and so belong to the lower block: the line runs from column
    // 14, row 14 to column 28, row 1.
    flooded.grid.getBlocksAlongLine(middle, far, along);
    ASSERT_FALSE(along.empty());
    EXPECT_EQ(along.front(), flooded.grid.getBlockAt(middle));
    EXPECT_EQ(along.back(), flooded.grid.getBlockAt(far));
}

TEST(BlockGridTest, NearBlockQueriesReadTheGameLists) {
    StandAloneGrid stage(5.0f);
    WorldBlock* block = stage.grid.getBlock(10, 10);
    std::vector<Vehicle*> near;
    stage.grid.getVehiclesNearBlock(block, near, 2.0f);
    stage.grid.getVehiclesInBlock(block, near);
    EXPECT_TRUE(near.empty());
    // The game's list is read at each query; an empty slot in it is skipped.
    stage.vehicles.push_back(nullptr);
    // The same vector is passed to successive queries, and the null slot must neither be
    // dereferenced nor show up in the result.
    stage.grid.getVehiclesNearBlock(block, near, 2.0f);
    stage.grid.getVehiclesInBlock(block, near);
    EXPECT_TRUE(near.empty());
    stage.grid.getVehiclesNearBlock(nullptr, near, 2.0f);
    EXPECT_TRUE(near.empty());
    // The two null entries put in beforehand must be gone after the query.
    std::vector<Character*> characters(2, nullptr);
    stage.grid.getCharactersNearBlock(block, characters, true);
    EXPECT_TRUE(characters.empty());
    // The gather range is three block sizes, 30 units here, whereas a grid without a world reports
    // 0.
    EXPECT_FLOAT_EQ(stage.grid.getNearBlockGatherRange(), GRID_BLOCK_SIZE * 3.0f);
}

TEST(BlockGridTest, CombatEventsMergeExpireAndKeepTheirBlocksCounts) {
    StandAloneGrid stage(5.0f);
    BlockGrid& grid = stage.grid;
    const Ogre::Vector3 first(105.0f, 5.0f, 105.0f);
    // 29 away (|dx| + |dz|) and in the next block: it takes the first one's place.
    const Ogre::Vector3 merged(125.0f, 5.0f, 114.0f);
    const Ogre::Vector3 apart(205.0f, 5.0f, 205.0f);
    WorldBlock* firstBlock = grid.getBlockAt(first);
    WorldBlock* mergedBlock = grid.getBlockAt(merged);
    ASSERT_NE(firstBlock, mergedBlock);

    // The last two arguments are the faction and a value, which findCombatEventNear hands back
    // further down.
    grid.addCombatEvent(first, nullptr, 1, 3);
    EXPECT_EQ(firstBlock->getCombatEventCount(), 1);
    // The distance is 20 + 9 = 29, so the event is moved instead of a second one being added. It
    // takes the new position and faction, and the count passes from the block at column 10, row 10
    // to the one at column 12, row 11.
    grid.addCombatEvent(merged, nullptr, 2, 4);
    ASSERT_EQ(grid.getCombatEvents().size(), 1u);
    EXPECT_EQ(grid.getCombatEvents()[0].position, merged);
    EXPECT_EQ(grid.getCombatEvents()[0].faction, 2);
    EXPECT_EQ(firstBlock->getCombatEventCount(), 0);
    EXPECT_EQ(mergedBlock->getCombatEventCount(), 1);

    // Each event lives 2 s from its last placing.
    grid.expireCombatEvents(1.5f);
    grid.addCombatEvent(apart, nullptr, 1, 5);
    // The merged event is now 1.5 + 0.6 = 2.1 s old and goes, while the later one is only 0.6 s
    // old and stays. Expiry must also lower the count of the block that held the event.
    grid.expireCombatEvents(0.6f);
    ASSERT_EQ(grid.getCombatEvents().size(), 1u);
    EXPECT_EQ(grid.getCombatEvents()[0].position, apart);
    EXPECT_EQ(mergedBlock->getCombatEventCount(), 0);
    // The surviving event is 80 + 91 = 171 away from this point, too far to be found.
    EXPECT_FALSE(grid.findCombatEventNear(merged));
    int32_t value = 0;
    // This point is 50 + 59 = 109 away by |dx| + |dz| and still finds the event, so the search
    // reaches much further than one block.
    EXPECT_TRUE(grid.findCombatEventNear(apart + Ogre::Vector3(50.0f, 0.0f, 59.0f), nullptr, &value));
    EXPECT_EQ(value, 5);

    // Clearing has to reset the block counts along with the list, or blocks would go on reporting
    // events that no longer exist.
    grid.clearCombatEvents();
    EXPECT_TRUE(grid.getCombatEvents().empty());
    EXPECT_EQ(grid.getBlockAt(apart)->getCombatEventCount(), 0);
}
