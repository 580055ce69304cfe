/*
 * Checks the world grid: 30 by 30 blocks laid over a terrain, lookups by position, column, row and
 * index, water classification, and ground heights from terrain, platforms and objects. Most tests
 * use the GameWorldTest fixture and have to call build first, which writes a config and a height
 * map, registers their folder with Ogre and creates the world and then its blocks. The range test
 * needs only a game, and the lobby test loads a map from the media folder instead. A uniform
 * height map gives flat ground, so expected heights follow as grey / 255 x MaxHeight.
 */
#include "game/Game.h"

#include "core/RandomGenerator.h"
#include "core/TextException.h"
#include "definitions/ContentTables.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ResourceGroup.h"
#include "tests/support/TempFolder.h"
#include "world/Platform.h"
#include "world/StaticObject.h"
#include "world/World.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <OgreImage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using TestSupport::EngineRoot;
using TestSupport::LogCapture;
using TestSupport::ResourceGroup;
using TestSupport::TempFolder;

namespace {

// A game whose map folder holds the given terrain.cfg and a uniform grey
// height map; the world and the grid are built from it.
class GameWorldTest : public ::testing::Test {
protected:
    // The samples value has to equal PageSize in the config, since the image is made samples x
    // samples. The grey value sets the height of the whole terrain: 100 with MaxHeight=51 gives
    // 100 / 255 x 51 = 20.
    void build(const std::string& config, uint32_t samples, uint8_t grey) {
        folder.write("terrain.cfg", config);
        std::vector<uint8_t> pixels(size_t(samples) * samples, grey);
        Ogre::Image image;
        // PF_L8 takes one byte per pixel, which is why the buffer holds samples x samples bytes.
        // Ogre uses the buffer in place and does not copy it, so pixels has to live until the
        // image is saved.
        image.loadDynamicImage(pixels.data(), samples, samples, Ogre::PF_L8);
        image.save(folder.file("terrain5_heightmap.png"));
        // Made after both files are written, because Ogre lists a folder's files when the folder
        // is added as a resource location.
        session = std::make_unique<ResourceGroup>(ContentTables::getSessionResourceGroup(),
                                                  std::vector<std::string>{folder.path()});
        // The world comes first because the blocks divide its size: 1024 gives blocks about 34.13
        // wide, 300 gives blocks 10 wide.
        game.createWorld();
        game.createWorldBlocks();
    }

    // Members are destroyed from the last to the first: the game goes before the resource group,
    // the group before its folder, and the Ogre root and the log capture outlive them all.
    LogCapture capture;
    EngineRoot root{true};
    TempFolder folder;
    std::unique_ptr<ResourceGroup> session;
    Game game{nullptr};
};

TEST_F(GameWorldTest, GridOfAWorldOfSize1024) {
    build("PageSize=3\nPageWorldX=1024\n", 3, 100);
    ASSERT_NE(game.getBlockGrid().getWorld(), nullptr);
    ASSERT_NE(game.getBlockGrid().getFog(), nullptr);
    EXPECT_TRUE(capture.contains("terrain.cfg: " + folder.file("terrain.cfg")));
    EXPECT_TRUE(capture.contains("heightmap load=" + folder.file("terrain5_heightmap.png")));
    EXPECT_TRUE(capture.contains("page size read: 3"));

    const std::vector<WorldBlock*>& blocks = game.getBlockGrid().getWorldBlocks();
    ASSERT_EQ(blocks.size(), 900u);
    // Blocks are stored row by row, so index = row x 30 + column. Index 63, for example, is column
    // 3 of row 2.
    for (size_t i = 0; i < blocks.size(); ++i) {
        int32_t column;
        int32_t row;
        blocks[i]->getGridIndex(column, row);
        ASSERT_EQ(column, int32_t(i % 30));
        ASSERT_EQ(row, int32_t(i / 30));
        ASSERT_EQ(game.getBlockGrid().getBlockIndex(blocks[i]), int32_t(i));
        ASSERT_EQ(blocks[i]->getGame(), &game);
    }
    EXPECT_EQ(blocks.front()->getBox().getMinimum(), Ogre::Vector3(0.0f, -10000.0f, 0.0f));
    EXPECT_EQ(blocks.back()->getBox().getMaximum(), Ogre::Vector3(1024.0f, 10000.0f, 1024.0f));
    EXPECT_FALSE(blocks.front()->isActive());
}

TEST_F(GameWorldTest, BlockLookupByPosition) {
    build("PageSize=3\nPageWorldX=1024\n", 3, 100);
    const float width = 1024.0f / 30.0f;
    // NaN fails every ordered comparison and has no defined conversion to an integer, so the
    // lookup has to turn it away before it computes a column or row.
    const float nan = std::nanf("");
    struct Case {
        Ogre::Vector3 position;
        int32_t block;  // -1: none
        int32_t index;
    };
    // The index is row x 30 + column. In the last case 500 / 34.13 = 14.6 gives column 14 and 700
    // / 34.13 = 20.5 gives row 20, so the index is 20 x 30 + 14 = 614. In the same way z = 1024
    // lies in row 29, and 29 x 30 = 870.
    const Case cases[] = {
        {{0.0f, 0, 0.0f}, 0, 0},
        {{width, 0, 5.0f}, 0, 0},             // an edge belongs to the block below it
        {{width + 0.01f, 0, 5.0f}, 1, 1},
        {{1024.0f, 0, 5.0f}, 29, 29},         // the far edge still lies in the last column
        {{5.0f, 0, 1024.0f}, 870, 870},
        {{1024.001f, 0, 5.0f}, -1, -1},       // past the far edge: no block, no index
        {{5.0f, 0, 1024.001f}, -1, -1},
        {{-0.5f, 0, 10.0f}, -1, -1},
        {{10.0f, 0, -0.5f}, -1, -1},
        {{nan, 0, 10.0f}, -1, -1},
        {{10.0f, 0, nan}, -1, -1},
        {{500.0f, 0, 700.0f}, 614, 614},
    };
    for (const Case& c : cases) {
        WorldBlock* block = game.getBlockGrid().getBlockAt(c.position);
        EXPECT_EQ(block, c.block < 0 ? nullptr : game.getBlockGrid().getWorldBlocks()[size_t(c.block)]) << c.position;
        EXPECT_EQ(game.getBlockGrid().getBlockIndexAt(c.position), c.index) << c.position;
    }
    // The raw column lookup keeps counting past the last edge.
    EXPECT_EQ(game.getBlockGrid().getColumnAt(1024.001f), 30);
    // An edge belongs to the block below it, but nothing lies below 0, so position 0 has to give
    // row 0 and not -1.
    EXPECT_EQ(game.getBlockGrid().getRowAt(0.0f), 0);
}

TEST_F(GameWorldTest, FarEdgeOfASizeThatDoesNotDivideEvenlyLiesInTheLastBlock) {
    build("PageSize=3\nPageWorldX=1000\n", 3, 100);
    const std::vector<WorldBlock*>& blocks = game.getBlockGrid().getWorldBlocks();
    // 1000 / 30 has no exact float value, so thirty added widths could miss 1000 by a little. The
    // comparison is exact because a last block that ended short would leave positions on the far
    // edge without a block.
    EXPECT_EQ(blocks.back()->getBox().getMaximum().x, 1000.0f);
    EXPECT_EQ(blocks.back()->getBox().getMaximum().z, 1000.0f);
    EXPECT_EQ(game.getBlockGrid().getBlockIndexAt(Ogre::Vector3(1000.0f, 0, 5.0f)), 29);
    EXPECT_EQ(game.getBlockGrid().getBlockIndexAt(Ogre::Vector3(5.0f, 0, 1000.0f)), 870);
}

TEST_F(GameWorldTest, BlockLookupByColumnRowAndIndex) {
    build("PageSize=3\nPageWorldX=1024\n", 3, 100);
    const std::vector<WorldBlock*>& blocks = game.getBlockGrid().getWorldBlocks();
    EXPECT_EQ(game.getBlockGrid().getBlock(0, 0), blocks[0]);
    EXPECT_EQ(game.getBlockGrid().getBlock(29, 29), blocks[899]);
    EXPECT_EQ(game.getBlockGrid().getBlock(3, 2), blocks[63]);
    // Column and row have to be checked one by one, not just the index made from them: (30, 0)
    // would give index 30, which is a real block, the first of row 1.
    EXPECT_EQ(game.getBlockGrid().getBlock(-1, 0), nullptr);
    EXPECT_EQ(game.getBlockGrid().getBlock(0, -1), nullptr);
    EXPECT_EQ(game.getBlockGrid().getBlock(30, 0), nullptr);
    EXPECT_EQ(game.getBlockGrid().getBlock(0, 30), nullptr);
    EXPECT_EQ(game.getBlockGrid().getBlockByIndex(899), blocks[899]);
    EXPECT_EQ(game.getBlockGrid().getBlockByIndex(900), nullptr);
    EXPECT_EQ(game.getBlockGrid().getBlockByIndex(-1), nullptr);
    EXPECT_EQ(game.getBlockGrid().getBlockIndexOf(3, 2), 63);
}

TEST(GameBlockRangeTest, RangesAreClampedToTheGrid) {
    LogCapture capture;
    // No world or blocks are created, so the ranges have to come from the fixed grid size alone.
    Game game(nullptr);
    struct Case {
        int32_t column, row, radius;
        bool wide;
        int32_t firstColumn, firstRow, lastColumn, lastRow;
    };
    // A plain range reaches the radius to each side and a wide one twice as far, so radius 1
    // around column 15 gives 14 to 16 or 13 to 17. Each end is clamped separately: column 1 with
    // radius 3 gives -2 to 4, cut to 0 to 4, and row 28 gives 25 to 31, cut to 25 to 29.
    const Case cases[] = {
        {0, 0, 1, false, 0, 0, 1, 1},
        {0, 0, 1, true, 0, 0, 2, 2},
        {29, 29, 1, false, 28, 28, 29, 29},
        {15, 10, 1, false, 14, 9, 16, 11},
        {15, 10, 1, true, 13, 8, 17, 12},
        {1, 28, 3, false, 0, 25, 4, 29},
    };
    for (const Case& c : cases) {
        // No case expects -1, so an output that the call leaves unset shows up as a failure.
        int32_t firstColumn = -1;
        int32_t firstRow = -1;
        int32_t lastColumn = -1;
        int32_t lastRow = -1;
        if (c.wide) {
            game.getBlockGrid().getWideBlockRange(c.column, c.row, firstColumn, firstRow, lastColumn, lastRow,
                                                  c.radius);
        } else {
            game.getBlockGrid().getBlockRange(c.column, c.row, firstColumn, firstRow, lastColumn, lastRow, c.radius);
        }
        EXPECT_EQ(firstColumn, c.firstColumn);
        EXPECT_EQ(firstRow, c.firstRow);
        EXPECT_EQ(lastColumn, c.lastColumn);
        EXPECT_EQ(lastRow, c.lastRow);
    }
    EXPECT_EQ(BlockGrid::getBlockRangeScale(), 2);
    EXPECT_EQ(Game::getMaxBaseBlockSpan(), 5);
}

TEST_F(GameWorldTest, SeamMismatchIsFatal) {
    build("PageSize=3\nPageWorldX=1024\n", 3, 100);
    WorldBlock* second = game.getBlockGrid().getBlock(1, 0);
    // This is a copy, so the changed box has to be written back with setBox. Moving the minimum x
    // from 34.13 to 34.63 opens a gap of 0.5 between the first two blocks of row 0.
    Ogre::AxisAlignedBox box = second->getBox();
    box.setMinimum(box.getMinimum() + Ogre::Vector3(0.5f, 0.0f, 0.0f));
    second->setBox(box);
    EXPECT_THROW(game.getBlockGrid().checkBlockSeams(), TextException);
    // The first block's maximum corner and the second's minimum corner.
    EXPECT_TRUE(capture.contains("ERROR, bad block boundaries, b1 = Vector3(34.133335, 10000, 34.133335), b2 = "
                                 "Vector3(34.633335, -10000, 0)"));
    EXPECT_TRUE(capture.contains("!!!EXECUTION HALTED!!!"));
}

TEST_F(GameWorldTest, WaterClassification) {
    // 20 / 255 x 25 = 1.96: shallow water everywhere, not deep enough for boats.
    build("PageSize=3\nPageWorldX=300\nMaxHeight=25\n", 3, 20);
    // The water flags are set by this call and not by build, so it has to come before they are
    // read.
    game.getBlockGrid().classifyBlockWater();
    for (const WorldBlock* block : game.getBlockGrid().getWorldBlocks()) {
        ASSERT_TRUE(block->isNearWater());
        ASSERT_FALSE(block->hasWater());
    }
}

TEST_F(GameWorldTest, DryLandHasNoWater) {
    // One grey step above the shallow case: 21 / 255 x 25 = 2.06 is dry where 1.96 was not, so the
    // limit lies between the two heights.
    build("PageSize=3\nPageWorldX=300\nMaxHeight=25\n", 3, 21);
    game.getBlockGrid().classifyBlockWater();
    for (const WorldBlock* block : game.getBlockGrid().getWorldBlocks()) {
        ASSERT_FALSE(block->isNearWater());
        ASSERT_FALSE(block->hasWater());
    }
}

TEST_F(GameWorldTest, GroundOfATerrainWithoutObjects) {
    // These numbers make the height come out even: 100 / 255 x 51 = 20.
    build("PageSize=5\nPageWorldX=300\nMaxHeight=51\n", 5, 100);
    Ogre::Vector3 normal;
    // Away from the first column and the far edges, whose normals see the
    // zero heights outside the terrain.
    EXPECT_FLOAT_EQ(game.getBlockGrid().getGroundHeightWithNormal(Ogre::Vector3(100.0f, 0, 110.0f), normal, nullptr),
                    20.0f);
    EXPECT_TRUE(normal.positionEquals(Ogre::Vector3::UNIT_Y, 1e-6f)) << normal;
    // Outside the terrain there is no block: the terrain answers 0.
    EXPECT_EQ(game.getBlockGrid().getGroundHeight(Ogre::Vector3(-5.0f, 0, 20.0f)), 0.0f);
    EXPECT_EQ(game.getBlockGrid().getWaterLevel(Ogre::Vector3(1.0f, 2.0f, 3.0f)), 2.0f);
}

TEST(GameLobbyTest, DefaultMapTerrainAndLayers) {
    LogCapture capture;
    EngineRoot root(true);
    ResourceGroup general("General", {"media"});
    ResourceGroup session(ContentTables::getSessionResourceGroup(), {"media/packages/vanilla/maps/lobby"});
    Game game(nullptr);
    // The layers are filled in before createWorld. Their order fixes the surface indices checked
    // at the end: dirt is 0, grass 1, sand 2, asphalt 3 and road 4.
    std::vector<TerrainLayer>& layers = game.getBlockGrid().getTerrainLayers();
    layers.emplace_back("dirt.png", "", 0.01f, 0.01f);
    layers.emplace_back("grass.png", "terrain5_alpha_grass.png", 0.01f, 0.01f);
    layers.emplace_back("sand.png", "terrain5_alpha_sand.png", 0.015f, 0.015f);
    layers.emplace_back("asphalt.png", "terrain5_alpha_asphalt.png", 0.01f, 0.01f);
    layers.emplace_back("road.png", "terrain5_alpha_road.png", 0.01f, 0.01f);
    game.createWorld();
    const World* world = game.getBlockGrid().getWorld();
    ASSERT_NE(world, nullptr);
    // 513 samples enclose 512 cells, so over a size of 1024 each cell is 2 units wide.
    EXPECT_EQ(world->getGridSize(), 513);
    EXPECT_EQ(world->getSize(), 1024.0f);
    EXPECT_EQ(world->getMaxHeight(), 25.0f);
    EXPECT_TRUE(capture.containsText("heightmap load="));
    // A gentle hill in the middle, dry land everywhere.
    float top = world->getHeight(Ogre::Vector3(512.0f, 0, 512.0f));
    float edge = world->getHeight(Ogre::Vector3(1.0f, 0, 1.0f));
    // The sample at the top has grey 160, which gives 160 / 255 x 25 = 15.69.
    EXPECT_NEAR(top, 160.0f / 255.0f * 25.0f, 0.01f);
    EXPECT_GT(edge, 2.0f);
    EXPECT_LT(edge, top);
    EXPECT_GT(world->getNormal(Ogre::Vector3(512.0f, 0, 512.0f)).y, 0.9999f);
    // The 8-bit samples make small terraces; over a few units the slope
    // shows, leaning away from the hill and never steep.
    float lowestY = 1.0f;
    // One grey step is 25 / 255, about 0.1 units, so a single normal may fall on a level terrace.
    // The loop takes 20 normals and keeps the smallest y, which belongs to the steepest place. The
    // hill lies at greater z, so a normal leaning away from it has z at or below 0.
    for (float z = 290.0f; z < 310.0f; z += 1.0f) {
        Ogre::Vector3 normal = world->getNormal(Ogre::Vector3(512.0f, 0, z));
        EXPECT_LE(normal.z, 0.0f);
        lowestY = std::min(lowestY, normal.y);
    }
    EXPECT_LT(lowestY, 0.9999f);
    EXPECT_GT(lowestY, 0.99f);
    EXPECT_LT(world->getHeight(Ogre::Vector3(512.0f, 0, 200.0f)), world->getHeight(Ogre::Vector3(512.0f, 0, 400.0f)));

    Game& mutableGame = game;
    World* terrain = mutableGame.getBlockGrid().getWorld();
    EXPECT_EQ(terrain->getSurfaceIndex(Ogre::Vector3(900.0f, 0, 900.0f)), 1);  // grass
    EXPECT_EQ(terrain->getSurfaceIndex(Ogre::Vector3(230.0f, 0, 780.0f)), 2);  // sand
    EXPECT_EQ(terrain->getSurfaceIndex(Ogre::Vector3(700.0f, 0, 340.0f)), 3);  // asphalt
    EXPECT_EQ(terrain->getSurfaceIndex(Ogre::Vector3(100.0f, 0, 300.0f)), 4);  // road
}

TEST_F(GameWorldTest, GroundOfPlatformsAndWalkableObjects) {
    build("PageSize=5\nPageWorldX=300\nMaxHeight=51\n", 5, 100);  // terrain at 20
    // Blocks are 10 wide here, so 100 is an edge and belongs to the block below: column 9, row 9,
    // reaching from 90 to 100 on x and z.
    WorldBlock* block = game.getBlockGrid().getBlockAt(Ogre::Vector3(100.0f, 0, 100.0f));
    ASSERT_NE(block, nullptr);
    const Ogre::AxisAlignedBox& box = block->getBox();
    // The box runs from -10000 to 10000 in height, so its centre has y = 0. The heights added to
    // it below are therefore absolute ones.
    Ogre::Vector3 inside = box.getCenter();

    // A deck at 0 is reported, but the terrain answers.
    Platform low;
    low.addVertex(Ogre::Vector3(box.getMinimum().x, 0.0f, box.getMinimum().z));
    low.addVertex(Ogre::Vector3(box.getMaximum().x, 0.0f, box.getMinimum().z));
    low.addVertex(Ogre::Vector3(box.getMinimum().x, 0.0f, box.getMaximum().z));
    low.addVertex(Ogre::Vector3(box.getMaximum().x, 0.0f, box.getMaximum().z));
    // The two triangles share the edge from corner 1 to corner 2 and together cover the whole
    // block, so the deck lies under every position tried here.
    low.addTriangle(0, 1, 2);
    low.addTriangle(1, 3, 2);
    low.finalize();
    block->addPlatform(&low);
    Platform* platform = nullptr;
    Ogre::Vector3 normal;
    EXPECT_FLOAT_EQ(game.getBlockGrid().getGroundHeightAndNormal(inside, &normal, nullptr, &platform), 20.0f);
    EXPECT_EQ(platform, &low);

    // A walkable box object over the position answers with its top.
    StaticObject roof;
    roof.setLocalBox(Ogre::AxisAlignedBox(-2, 0, -2, 2, 3, 2));
    Ogre::Matrix4 transform = Ogre::Matrix4::IDENTITY;
    transform.makeTrans(inside + Ogre::Vector3(0, 20, 0));
    // The object stands on the terrain at 20 and its local box is 3 high, so its top is at 23. The
    // matrix, its inverse and the position all describe this one placement and have to be changed
    // together.
    roof.setPlacement(transform, transform.inverse(), Ogre::Quaternion::IDENTITY, inside + Ogre::Vector3(0, 20, 0));
    roof.setHeight(3.0f);
    block->addStaticObject(&roof);
    EXPECT_FLOAT_EQ(game.getBlockGrid().getGroundHeight(inside + Ogre::Vector3(0, 21, 0)), 20.0f);  // not walkable yet
    roof.setWalkable(true);
    // Both outputs still hold values from the first query. Resetting them makes sure that the
    // upward normal is really written now, and that the null platform expected below does not meet
    // the old deck pointer.
    normal = Ogre::Vector3::ZERO;
    platform = nullptr;
    EXPECT_FLOAT_EQ(game.getBlockGrid().getGroundHeight(inside + Ogre::Vector3(1, 21, 1), &normal, nullptr, &platform),
                    23.0f);
    EXPECT_EQ(normal, Ogre::Vector3::UNIT_Y);
    EXPECT_EQ(platform, nullptr);
    // Outside the object's box the ground is below it again.
    EXPECT_FLOAT_EQ(game.getBlockGrid().getGroundHeightWithObject(inside + Ogre::Vector3(3, 21, 0), nullptr, nullptr),
                    20.0f);
    roof.setWalkable(false);
    // A boundary that is not walkable counts as ground only when the last argument asks for it:
    // without it the answer is the terrain at 20, with it the top at 23.
    roof.setBoundary(true);
    EXPECT_FLOAT_EQ(
        game.getBlockGrid().getGroundHeight(inside + Ogre::Vector3(0, 21, 0), nullptr, block, nullptr, false), 20.0f);
    EXPECT_FLOAT_EQ(
        game.getBlockGrid().getGroundHeight(inside + Ogre::Vector3(0, 21, 0), nullptr, block, nullptr, true), 23.0f);
}

TEST_F(GameWorldTest, LandPositionInABlockUnderWater) {
    build("PageSize=3\nPageWorldX=300\n", 3, 0);
    game.getBlockGrid().classifyBlockWater();
    WorldBlock* block = game.getBlockGrid().getBlock(4, 7);
    ASSERT_TRUE(block->hasWater());
    const Ogre::AxisAlignedBox& box = block->getBox();
    seedRandom(11);
    // No candidate lies above the water: the fifth is taken.
    RandomGenerator expected = globalRandomGenerator();
    float x = 0.0f;
    float z = 0.0f;
    for (int32_t i = 0; i < 5; ++i) {
        // The draws have to be made in the order the block makes them, z before x, or the two
        // sequences would no longer match. Each round overwrites the last, so the fifth candidate
        // remains.
        z = expected.range(box.getMinimum().z, box.getMaximum().z);
        x = expected.range(box.getMinimum().x, box.getMaximum().x);
    }
    EXPECT_EQ(block->getRandomLandPosition(), Ogre::Vector3(x, 0.0f, z));
}

TEST_F(GameWorldTest, FallingSoldiersLandOnDecksAndTerrain) {
    build("PageSize=5\nPageWorldX=300\nMaxHeight=51\n", 5, 100);  // terrain at 20
    WorldBlock* block = game.getBlockGrid().getBlockAt(Ogre::Vector3(100.0f, 0, 100.0f));
    const Ogre::AxisAlignedBox& box = block->getBox();
    Platform deck;
    // A single triangle that leaves part of the block uncovered. With corners at offsets (0, 0),
    // (5, 0) and (0, 10), the offset (1, 1) lies on the deck and (8, 8) lies beside it.
    deck.addVertex(Ogre::Vector3(box.getMinimum().x, 22.0f, box.getMinimum().z));
    deck.addVertex(Ogre::Vector3(box.getCenter().x, 22.0f, box.getMinimum().z));
    deck.addVertex(Ogre::Vector3(box.getMinimum().x, 22.0f, box.getMaximum().z));
    deck.addTriangle(0, 1, 2);
    deck.finalize();
    block->addPlatform(&deck);

    struct Case {
        Ogre::Vector3 offset;  // from the block's minimum corner
        bool lands;
        float ground;
        bool onDeck;
    };
    // A soldier up to 0.3 above the ground lands and is put on it; at 0.31 he keeps falling. One
    // already below the terrain, at 19, is brought up to 20. Where he does not land, the ground
    // value is not checked.
    const Case cases[] = {
        {{1.0f, 22.3f, 1.0f}, true, 22.0f, true},
        {{1.0f, 22.31f, 1.0f}, false, 0.0f, false},
        {{8.0f, 20.1f, 8.0f}, true, 20.0f, false},   // beside the deck: the terrain
        {{8.0f, 19.0f, 8.0f}, true, 20.0f, false},
    };
    for (const Case& c : cases) {
        // A new person and soldier for each case, so that no ground contact carries over from the
        // one before.
        Person person;
        Character soldier;
        soldier.setPerson(&person);
        // The block's minimum corner lies at y = -10000, so its height is multiplied by 0 and the
        // offset's y becomes the absolute height.
        soldier.setPosition(box.getMinimum() * Ogre::Vector3(1, 0, 1) + c.offset);
        block->addCharacter(&soldier);
        block->collideCharacters();
        EXPECT_EQ(soldier.isOnGround(), c.lands) << c.offset;
        if (c.lands) {
            EXPECT_FLOAT_EQ(soldier.getGroundContactPoint().y, c.ground) << c.offset;
            EXPECT_EQ(soldier.getGroundObject(), c.onDeck ? static_cast<GroundObject*>(&deck)
                                                          : static_cast<GroundObject*>(game.getBlockGrid().getWorld()));
        }
        // The soldier is destroyed at the end of this round, so the block has to let go of him
        // first, or the next collideCharacters would work on a dead object.
        block->removeCharacter(&soldier);
    }
}

}  // namespace
