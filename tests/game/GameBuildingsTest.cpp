/*
 * Runs a Game on flat ground and checks how it places buildings and other static objects, answers
 * ray and line queries, and loads and reloads a map. The fixture lends the game recording
 * managers, a road network and a default specification, and takes them back after each test. Tests
 * that query the grid first make their objects, then hand them to the blocks with assignAll. The
 * load and reload tests write a small SVG map to a temporary folder and compare the finishing
 * calls, which both recorders note in one shared list.
 */
#include "game/Game.h"

#include "app/Application.h"
#include "app/headless/AuralManagerInterface.h"
#include "app/headless/GameInputHandler.h"
#include "config/StaticObjectSpec.h"
#include "core/RandomGenerator.h"
#include "core/TextException.h"
#include "items/Placement.h"
#include "maploader/MapTemplates.h"
#include "soldiers/Character.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingVisualManager.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VectorExpect.h"
#include "world/ObjectRegistry.h"
#include "world/RoadNetwork.h"
#include "world/StaticObject.h"
#include "world/TrenchLine.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using TestSupport::LogCapture;
using TestSupport::RecordingVisualManager;
using TestSupport::TempFolder;

namespace {

// Notes the finishing calls of a load, in order.
class FinishingVisuals : public RecordingVisualManager {
public:
    explicit FinishingVisuals(std::vector<std::string>& calls) : mCalls(calls) {}
    void finalizeStaticGeometry() override { mCalls.push_back("static geometry"); }
    void clearWorld() override { mCalls.push_back("clear world"); }

private:
    // Borrowed from the fixture, which declares the list before both recorders so that it outlives
    // them.
    std::vector<std::string>& mCalls;
};

// Writes to the same list as the visuals, so a test sees the order of calls across both managers
// and not just within one.
class FinishingSounds : public Aural::ManagerInterface {
public:
    explicit FinishingSounds(std::vector<std::string>& calls) : mCalls(calls) {}
    void clearSounds() override { mCalls.push_back("sounds"); }

private:
    std::vector<std::string>& mCalls;
};

std::string mapFile(const std::string& groups) {
    // The groups go in verbatim and must be well-formed XML. The root declares the inkscape prefix
    // because the groups carry inkscape:label attributes, which would otherwise have an unbound
    // prefix.
    return "<?xml version=\"1.0\"?>\n<svg xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\">\n" +
           groups + "</svg>\n";
}

// A map whose general settings flip it.
const std::string FLIPPED_MAP = mapFile(
    "<g inkscape:label=\"materials\"><rect inkscape:label=\"general\"><desc>flip=yes</desc></rect></g>\n"
    "<g inkscape:label=\"layer1\"><g inkscape:label=\"objects\"/></g>\n");

// A game on flat ground 300 wide (blocks 10 wide) with a default
// static-object specification and recording presentation.
class GameBuildingsTest : public ::testing::Test {
protected:
    // Most tests run without an application; the flip test passes one because its command-line
    // words change how the map is loaded.
    explicit GameBuildingsTest(Application* application = nullptr) : game(application) {}
    void SetUp() override {
        defaultSpec.id = 0;
        // From here on the game holds pointers to members of this fixture, not to objects of its
        // own, so each one set here needs its counterpart in TearDown.
        GameTestAccess::staticObjectSpecs(game).push_back(&defaultSpec);
        GameTestAccess::visualManager(game) = &visuals;
        GameTestAccess::auralManager(game) = &sounds;
        GameTestAccess::roadNetwork(game) = &roads;
        GameTestAccess::buildFlatGrid(game, 300.0f, ground);
    }
    // Runs while both the game and the lent members still exist. Afterwards the game no longer
    // refers to them, whatever it does with its pointers when it is destroyed.
    void TearDown() override {
        GameTestAccess::visualManager(game) = nullptr;
        GameTestAccess::auralManager(game) = nullptr;
        GameTestAccess::roadNetwork(game) = nullptr;
        GameTestAccess::staticObjectSpecs(game).clear();
    }
    // Hands the objects made so far to the grid blocks they lie in. An object made after this call
    // needs another call before block queries can be expected to find it.
    void assignAll() {
        game.assignStaticsToBlocks(game.getRegistry().getStaticObjects(), game.getBlockGrid().getTrenchLines(),
                                   game.getBlockGrid().getPlatforms());
    }
    // Sizes are in cells of 1.5, so a width of 4 is 6 units. An elevation of -1 leaves the roof
    // height to the game: a one-floor "auto" roof 6 wide then gets 0.2 * 6 = 1.2.
    StaticObject* building(int32_t floors, int32_t width, int32_t depth, const Ogre::Vector3& position,
                           const std::string& roofType, float roofElevation = -1.0f) {
        BuildingMaterial material;
        material.roofType = roofType;
        material.roofElevation = roofElevation;
        return game.createBuilding(floors, width, depth, position, Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY,
                                   material, "house");
    }

    float ground = 0.0f;
    LogCapture capture;
    StaticObjectSpec defaultSpec;
    std::vector<std::string> calls;
    FinishingVisuals visuals{calls};
    FinishingSounds sounds{calls};
    RoadNetwork roads;
    // Declared last and so destroyed first, while the members it was lent are still alive.
    Game game;
};

using TestSupport::expectClose;

// The first floor adds 2.5, each further one 2.8, and zero floors give a base of 1.0. A flat roof
// adds 0.3 and can be walked on, even when an elevation is given: the "flat" case with 0.5 still
// ends at 1.3. "auto" is pitched in the one-floor case but flat with two floors, where the height
// is 2.5 + 2.8 + 0.3 = 5.6.
TEST_F(GameBuildingsTest, BuildingHeightAndWalkableRoofFollowFloorsAndRoofType) {
    struct Case {
        int32_t floors;
        const char* roofType;
        float roofElevation;
        float height;
        bool walkable;
    };
    // 4 by 2 cells: 6 by 3 wide.
    const Case cases[] = {
        {3, "flat", -1.0f, 2.5f + 2 * 2.8f + 0.3f, true},
        {1, "auto", -1.0f, 2.5f + 0.2f * 6.0f, false},
        {2, "auto", -1.0f, 2.5f + 2.8f + 0.3f, true},
        {2, "elevated", 1.0f, 2.5f + 2.8f + 1.0f, false},
        {0, "auto", 0.5f, 1.0f + 0.5f, false},
        {0, "contoured", 0.5f, 1.0f + 0.5f, false},
        {0, "flat", 0.5f, 1.0f + 0.3f, true},
        {0, "flat_contoured", 0.5f, 1.0f + 0.3f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.floors) + " " + c.roofType);
        StaticObject* house = building(c.floors, 4, 2, Ogre::Vector3(100, 0, 100), c.roofType, c.roofElevation);
        // Each new building goes to the end of the registry, so the earlier cases' houses at the
        // same spot do not disturb this check.
        EXPECT_EQ(game.getRegistry().getStaticObjects().back(), house);
        EXPECT_NEAR(house->getTopHeight(), c.height, 1e-4f);
        EXPECT_EQ(house->isWalkable(), c.walkable);
        EXPECT_EQ(house->getName(), "house");
        EXPECT_TRUE(house->getPostProcessFlag());
        EXPECT_EQ(house->getShapeType(), StaticObject::SHAPE_BOX);
        // The box reaches 0.15 beyond the footprint on each side: 6 / 2 + 0.15 = 3.15 and 3 / 2 +
        // 0.15 = 1.65. Its bottom is at 0 because the ground is flat.
        expectClose(house->getLocalBox().getMinimum(), Ogre::Vector3(-3.15f, 0.0f, -1.65f));
        expectClose(house->getLocalBox().getMaximum(), Ogre::Vector3(3.15f, c.height, 1.65f));
    }
}

// The corners tested against the ground are those of the plain footprint, 3 from the centre,
// without the 0.15 margin. A house at (56, 56) therefore has its first corner at (53, 53), just
// inside the block's edge at 53.15.
TEST_F(GameBuildingsTest, BuildingOnUnevenGroundStandsOnItsHighestCornerWithASocle) {
    // A flat-roofed block 8.4 high over x, z in [46.85, 53.15].
    building(3, 4, 4, Ogre::Vector3(50, 0, 50), "flat");
    // Must come before the next two houses, whose expected heights depend on this block being
    // found under their corners.
    assignAll();
    // Only the first corner (53, 53) on the block: it counts for the lowest
    // height alone, so the house stands on the ground.
    StaticObject* firstOnBlock = building(1, 4, 4, Ogre::Vector3(56, 0, 56), "flat");
    EXPECT_NEAR(firstOnBlock->getPosition().y, 0.0f, 1e-4f);
    EXPECT_NEAR(firstOnBlock->getLocalBox().getMinimum().y, 0.0f, 1e-4f);
    // The second corner (47, 53) on the block: the house stands on it and
    // reaches down to the ground.
    StaticObject* secondOnBlock = building(1, 4, 4, Ogre::Vector3(44, 0, 56), "flat");
    // The position rises to the block's roof at 8.4, while the local box starts at -8.4, so in
    // world space the house still begins at 0 and leaves no gap under its other corners.
    EXPECT_NEAR(secondOnBlock->getPosition().y, 8.4f, 1e-4f);
    EXPECT_NEAR(secondOnBlock->getLocalBox().getMinimum().y, -8.4f, 1e-4f);
    EXPECT_NEAR(secondOnBlock->getWorldBox().getMinimum().y, 0.0f, 1e-4f);
    // The top counts from the raised position: one floor of 2.5 and a flat roof of 0.3 make 2.8
    // above 8.4.
    EXPECT_NEAR(secondOnBlock->getTopHeight(), 8.4f + 2.8f, 1e-4f);
}

TEST_F(GameBuildingsTest, ChairSetIsOneFixedBoxOnTheGroundAndDrawsFourNumbers) {
    // The same seed is used twice. If making the chairs uses up as much of the sequence as four
    // randomSigned calls, the number drawn next is equal in both runs. A change in the count would
    // shift every later random result of a seeded run.
    seedRandom(7);
    StaticObject* chairs =
        game.createChairSet(Ogre::Vector3(120, 30, 80), Ogre::Quaternion(Ogre::Radian(0.5f), Ogre::Vector3::UNIT_Y));
    const float next = randomUnit();
    seedRandom(7);
    for (int i = 0; i < 4; ++i)
        randomSigned();
    EXPECT_EQ(next, randomUnit());

    EXPECT_EQ(game.getRegistry().getStaticObjects().back(), chairs);
    EXPECT_FALSE(chairs->isDestructible());
    expectClose(chairs->getLocalBox().getMinimum(), Ogre::Vector3(-1.1f, 0.0f, -1.1f));
    expectClose(chairs->getLocalBox().getMaximum(), Ogre::Vector3(1.1f, 0.8f, 1.1f));
    // The given height of 30 is dropped in favour of the ground's. The turn is about the vertical
    // axis, so it leaves the world box's top at 0.8.
    expectClose(chairs->getPosition(), Ogre::Vector3(120, 0, 80));
    EXPECT_NEAR(chairs->getWorldBox().getMaximum().y, 0.8f, 1e-4f);
}

TEST_F(GameBuildingsTest, RayQueryFindsTheNearestSolidObjectAlongTheRay) {
    const Ogre::Vector3 size(1, 3, 1);
    StaticObject* fence = game.createGenericBox("fence", Ogre::Vector3(13, 0, 15), Ogre::Quaternion::IDENTITY, size);
    // Transparency and seeing through are separate settings. Both are set here, and the ray passes
    // the fence; with the second one off it stops there, although the fence is still half
    // transparent.
    fence->setTransparency(0.5f);
    fence->setSeeThrough(true);
    // In the next block, and beyond it.
    StaticObject* nearBox = game.createGenericBox("near", Ogre::Vector3(25, 0, 15), Ogre::Quaternion::IDENTITY, size);
    StaticObject* farBox = game.createGenericBox("far", Ogre::Vector3(35, 0, 15), Ogre::Quaternion::IDENTITY, size);
    assignAll();
    // The search starts from the block that holds the ray's origin. With blocks 10 wide that is
    // column 1, the fence's own, while the other boxes stand in columns 2 and 3.
    WorldBlock* start = game.getBlockGrid().getBlockAt(Ogre::Vector3(11, 0, 15));
    const Ogre::Ray ray(Ogre::Vector3(11, 1, 15), Ogre::Vector3::UNIT_X);

    StaticObject* hit = nullptr;
    float distance = 0.0f;
    EXPECT_TRUE(game.getBlockGrid().findFirstStaticHitByRay(ray, start, &hit, &distance));
    EXPECT_EQ(hit, nearBox);
    // The distance runs to the near face, not the centre: the box is 1 wide around x = 25, so 24.5
    // - 11 = 13.5.
    EXPECT_NEAR(distance, 13.5f, 1e-3f);

    // A fence that only shows through still stops the ray.
    fence->setSeeThrough(false);
    EXPECT_TRUE(game.getBlockGrid().findFirstStaticHitByRay(ray, start, &hit, &distance));
    EXPECT_EQ(hit, fence);

    // Objects that are not intact are passed over, which leaves only the far box to hit.
    nearBox->setIntact(false);
    fence->setIntact(false);
    EXPECT_TRUE(game.getBlockGrid().findFirstStaticHitByRay(ray, start, &hit, &distance));
    EXPECT_EQ(hit, farBox);
    EXPECT_FALSE(game.getBlockGrid().findFirstStaticHitByRay(ray, start, &hit, &distance, true));

    // Without a starting block there is no hit, and both results are reset, so the far box found
    // earlier does not linger in them.
    EXPECT_FALSE(game.getBlockGrid().findFirstStaticHitByRay(ray, nullptr, &hit, &distance));
    EXPECT_EQ(hit, nullptr);
    EXPECT_EQ(distance, -1.0f);
}

// Neighbours in the list differ by one step in either column or row, so a line that crosses a
// corner gets an extra block between the two diagonal ones.
TEST_F(GameBuildingsTest, BlocksAlongALineShareEdgesAndStayInTheWorld) {
    struct Case {
        Ogre::Vector3 from;
        Ogre::Vector3 to;
        std::vector<std::pair<int32_t, int32_t>> blocks;
    };
    const Case cases[] = {
        {{15, 0, 15}, {18, 0, 11}, {{1, 1}}},
        {{5, 0, 15}, {55, 0, 15}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}},
        // A diagonal tie follows x: each fill block keeps the old row.
        {{5, 0, 5}, {35, 0, 35}, {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}}},
        // Points outside the world are clamped to 1 and size - 1.
        {{-50, 0, -50}, {5, 0, 5}, {{0, 0}}},
        {{285, 0, 15}, {400, 0, 15}, {{28, 1}, {29, 1}}},
    };
    // Starts with a null entry on purpose: the call must replace the contents, or the loop below
    // would follow the null pointer.
    std::vector<WorldBlock*> blocks{nullptr};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.x) + "," + std::to_string(c.from.z));
        // With a world 300 wide, an end at x = 400 is clamped to 299, which lies in column 29, and
        // a start at -50 is clamped to 1, in column 0.
        game.getBlockGrid().getBlocksAlongLine(c.from, c.to, blocks);
        std::vector<std::pair<int32_t, int32_t>> indices;
        for (const WorldBlock* block : blocks) {
            int32_t column, row;
            block->getGridIndex(column, row);
            indices.emplace_back(column, row);
        }
        EXPECT_EQ(indices, c.blocks);
        for (size_t i = 1; i < indices.size(); ++i)
            EXPECT_EQ(std::abs(indices[i].first - indices[i - 1].first) +
                          std::abs(indices[i].second - indices[i - 1].second),
                      1);
    }
    EXPECT_FALSE(capture.contains("WARNING: invalid block"));
}

TEST_F(GameBuildingsTest, RegistriesTakeUnchangedCopies) {
    const VehicleSpawnRecord fresh;
    EXPECT_EQ(fresh.position, Ogre::Vector3::ZERO);
    EXPECT_EQ(fresh.orientation, Ogre::Quaternion::IDENTITY);
    EXPECT_TRUE(fresh.ids.empty() && fresh.name.empty() && fresh.boundVehicles.empty());
    EXPECT_EQ(fresh.boundVehicle, nullptr);

    const Ogre::Quaternion turn(Ogre::Radian(1.0f), Ogre::Vector3::UNIT_Y);
    game.addVehicleSpawnPoint("jeep_spot", Ogre::Vector3(1, 2, 3), turn, {4, 2});
    ASSERT_EQ(game.getRegistry().getVehicleSpawnPoints().size(), 1u);
    const VehicleSpawnRecord& record = game.getRegistry().getVehicleSpawnPoints()[0];
    EXPECT_EQ(record.name, "jeep_spot");
    EXPECT_EQ(record.position, Ogre::Vector3(1, 2, 3));
    EXPECT_EQ(record.orientation, turn);
    // The ids keep the order they were given in; they are not sorted.
    EXPECT_EQ(record.ids, (std::vector<int32_t>{4, 2}));
    EXPECT_EQ(record.boundVehicle, nullptr);

    NetworkResolver resolver(Ogre::Vector3(5, 0, 5), turn, Ogre::Vector3(20, 1, 30), 2.5f);
    game.addNetworkResolver(resolver);
    ASSERT_EQ(game.getBlockGrid().getNetworkResolvers().size(), 1u);
    EXPECT_EQ(game.getBlockGrid().getNetworkResolvers()[0].size, resolver.size);
    EXPECT_EQ(game.getBlockGrid().getNetworkResolvers()[0].step, 2.5f);
    // Registering a resolver does not work out its world box, which is still null at this point.
    EXPECT_TRUE(game.getBlockGrid().getNetworkResolvers()[0].worldBox.isNull());

    GenericNode node;
    node.name = "n7";
    node.tag = "gate";
    node.layerName = "layer1";
    node.extent = Ogre::Vector3(1, 0, 1);
    game.addGenericNode(node);
    ASSERT_EQ(game.getRegistry().getGenericNodes().size(), 1u);
    EXPECT_EQ(game.getRegistry().getGenericNodes()[0].name, "n7");
    EXPECT_EQ(game.getRegistry().getGenericNodes()[0].tag, "gate");
    EXPECT_EQ(game.getRegistry().getGenericNodes()[0].extent, Ogre::Vector3(1, 0, 1));

    Placement placement;
    placement.position = Ogre::Vector3(7, 8, 9);
    game.addStaticSpawnPoint(placement, false, 12);
    ASSERT_EQ(game.getRegistry().getStaticSpawnPoints().size(), 1u);
    EXPECT_EQ(game.getRegistry().getStaticSpawnPoints()[0].getId(), 12);
    EXPECT_EQ(game.getRegistry().getStaticSpawnPoints()[0].getPosition(), Ogre::Vector3(7, 8, 9));
    EXPECT_FALSE(game.getRegistry().getStaticSpawnPoints()[0].getFlag());

    std::vector<int32_t> out;
    const std::vector<std::string> names = {"rifleman", "medic"};
    // The number appended is the caller's, not the position in the list: "medic" is at position 1
    // but adds 3. The match is on the whole name and case counts, so "Medic" and "med" add
    // nothing.
    Game::appendIndexIfListed(names, "medic", 3, out);
    Game::appendIndexIfListed(names, "Medic", 4, out);
    Game::appendIndexIfListed(names, "med", 5, out);
    Game::appendIndexIfListed(names, "rifleman", 6, out);
    EXPECT_EQ(out, (std::vector<int32_t>{3, 6}));
}

TEST_F(GameBuildingsTest, BoundariesCountAsGroundOnlyWhenAsked) {
    game.createBoundary(Ogre::Vector3(10, 1, 10), Ogre::Vector3(50, 0, 50), Ogre::Quaternion::IDENTITY);
    assignAll();
    // Lies 2 from the boundary's centre on both axes, well within it. The two queries differ only
    // in whether the boundary counts: with it the height is 1000, without it the flat ground's 0.
    const Ogre::Vector3 inside(52, 0, 48);
    EXPECT_NEAR(game.getBlockGrid().getGroundHeightWithBoundaries(inside, game.getBlockGrid().getBlockAt(inside)),
                1000.0f, 1e-3f);
    EXPECT_NEAR(game.getBlockGrid().getGroundHeightWithObject(inside, game.getBlockGrid().getBlockAt(inside), nullptr),
                0.0f, 1e-4f);
}

TEST_F(GameBuildingsTest, LoadFinishesTheWorldInOrderAndPassesFatalErrorsOn) {
    // Loading objects fills the stretch from 0.25 to 0.75 of the whole progress, so 0.8 gives 0.25
    // + 0.5 * 0.8 = 0.65.
    EXPECT_FLOAT_EQ(GameTestAccess::worldObjectsProgress(0.8), 0.65f);
    EXPECT_FLOAT_EQ(GameTestAccess::worldObjectsProgress(0.9), 0.7f);
    // Compared exactly: the sum is made in double precision and only the result is narrowed to
    // float.
    EXPECT_EQ(GameTestAccess::worldObjectsProgress(0.95), float(0.25 + 0.5 * 0.95));

    TempFolder folder;
    folder.write("objects.svg", FLIPPED_MAP);
    game.loadMapObjects(folder.file("objects.svg"));
    // A first load does not clear the world; it only finalizes the geometry and then clears the
    // sounds.
    EXPECT_EQ(calls, (std::vector<std::string>{"static geometry", "sounds"}));
    // Without the word the map's own setting stands.
    EXPECT_TRUE(game.isMapFlipped());

    calls.clear();
    // A file that cannot be loaded throws out of the call before either finishing step, so the
    // list stays empty.
    EXPECT_THROW(game.loadMapObjects(folder.file("missing.svg")), TextException);
    EXPECT_TRUE(calls.empty());
}

TEST_F(GameBuildingsTest, ReloadEmptiesTheStaticWorldAndKeepsTheNetworks) {
    RoadNetwork water;
    RoadNetwork groundNetwork;
    GameTestAccess::waterNetwork(game) = &water;
    GameTestAccess::groundNetwork(game) = &groundNetwork;
    RoadNetworkNode node;
    node.position = Ogre::Vector3(10, 0, 10);
    water.addNode(node);
    TempFolder folder;
    folder.write("objects.svg", FLIPPED_MAP);
    // A reload reads objects.svg again from this folder. The map holds no objects, so whatever is
    // left afterwards would be a remnant of the old world.
    game.setMapResourceLocation(folder.path());

    building(2, 4, 4, Ogre::Vector3(50, 0, 50), "flat");
    TreeConfig tree;
    game.createFallenTree(Ogre::Vector3(1, 6, 1), Ogre::Vector3(80, 0, 80), Ogre::Quaternion::IDENTITY, tree);
    game.createPlatform({Ogre::Vector3(100, 0, 100), Ogre::Vector3(100, 0, 110)},
                        {Ogre::Vector3(110, 0, 100), Ogre::Vector3(110, 0, 110)}, false, "", "deck", 0.0f, "", false,
                        false, false, false, nullptr, false);
    assignAll();
    ASSERT_FALSE(game.getBlockGrid().getBlockAt(Ogre::Vector3(50, 0, 50))->getStaticObjects().empty());

    // Around the player, without one: nothing happens.
    game.reloadMap(1);
    EXPECT_TRUE(capture.containsText("WARNING, map reload around the player"));
    // The house and the fallen tree; the platform is kept in the grid's own list and does not
    // count here.
    EXPECT_EQ(game.getRegistry().getStaticObjects().size(), 2u);
    EXPECT_TRUE(calls.empty());

    game.reloadMap(0);
    EXPECT_TRUE(game.getRegistry().getStaticObjects().empty());
    EXPECT_TRUE(game.getBlockGrid().getTrenchLines().empty());
    EXPECT_TRUE(game.getBlockGrid().getPlatforms().empty());
    for (const WorldBlock* block : game.getBlockGrid().getWorldBlocks()) {
        EXPECT_TRUE(block->getStaticObjects().empty());
        EXPECT_TRUE(block->getTrenchLines().empty());
        EXPECT_TRUE(block->getPlatforms().empty());
    }
    // Unlike a first load, a reload clears the visual world first and leaves the sounds alone.
    EXPECT_EQ(calls, (std::vector<std::string>{"clear world", "static geometry"}));
    EXPECT_TRUE(game.isMapFlipped());
    EXPECT_EQ(game.getBlockGrid().getWaterNetwork(), &water);
    EXPECT_EQ(water.getNodes().size(), 1u);
    EXPECT_EQ(game.getBlockGrid().getGroundNetwork(), &groundNetwork);

    // Both networks are locals of this test and end before TearDown runs, so the game has to let
    // go of them here.
    GameTestAccess::waterNetwork(game) = nullptr;
    GameTestAccess::groundNetwork(game) = nullptr;
}

// The local player's soldier is all a reload around him needs: a character
// the input handler controls. Crates sit on and around the 120-wide square
// centred on him.
TEST_F(GameBuildingsTest, ReloadAroundThePlayerMakesOnlyWhatLiesNearHim) {
    struct Crate {
        float x;
        float z;
        bool made;
    };
    // The square spans 40 to 160 on both axes, so 41 and 159 are in and 39 and 161 are out. The
    // crate at (41, 159) is about 83 from the player, which a circle of radius 60 would miss.
    const Crate crates[] = {
        {100, 100, true}, {41, 159, true},   {159, 41, true},  {39, 100, false},
        {161, 100, false}, {100, 39, false}, {100, 161, false}, {250, 250, false},
    };
    std::string objects;
    for (size_t i = 0; i < sizeof(crates) / sizeof(crates[0]); ++i) {
        const Crate& crate = crates[i];
        std::ostringstream rect;
        // Map units are half world units; the rect is centred on (x, z).
        rect << "<rect id=\"crate" << i << "\" x=\"" << 2.0f * crate.x - 1.0f << "\" y=\"" << 2.0f * crate.z - 1.0f
             << "\" width=\"2\" height=\"2\"/>";
        objects += rect.str();
    }
    TempFolder folder;
    folder.write("objects.svg", mapFile("<g inkscape:label=\"layer1\"><g inkscape:label=\"objects\">" + objects +
                                        "</g></g>\n"));
    game.setMapResourceLocation(folder.path());

    Character player;
    player.setPosition(Ogre::Vector3(100, 5, 100));
    GameInputHandler input;
    input.setControlled(nullptr, &player);
    GameTestAccess::inputHandler(game) = &input;
    game.reloadMap(1);
    // The handler and the player are locals, so the game must not keep pointing at the handler
    // after the test.
    GameTestAccess::inputHandler(game) = nullptr;

    std::vector<Ogre::Vector3> expected;
    for (const Crate& crate : crates) {
        if (crate.made)
            expected.push_back(Ogre::Vector3(crate.x, ground, crate.z));
    }
    ASSERT_EQ(game.getRegistry().getStaticObjects().size(), expected.size());
    // The crates are made in the order in which the file lists them, so they can be compared by
    // index.
    for (size_t i = 0; i < expected.size(); ++i)
        expectClose(game.getRegistry().getStaticObjects()[i]->getPosition(), expected[i]);
    EXPECT_FALSE(capture.containsText("WARNING, map reload around the player"));
    EXPECT_EQ(calls, (std::vector<std::string>{"clear world", "static geometry"}));
}

// Made before the game that refers to it.
struct FlipArguments {
    FlipArguments() { application.arguments() = {"zkt_server", "flip"}; }
    Application application;
};

// The base order matters: FlipArguments is built first, so the application and its words exist
// when the fixture's constructor hands its address to the game.
class FlippingGameTest : public FlipArguments, public GameBuildingsTest {
protected:
    FlippingGameTest() : GameBuildingsTest(&application) {}
};

TEST_F(FlippingGameTest, FlipWordInvertsTheMapsOwnSetting) {
    TempFolder folder;
    folder.write("objects.svg", FLIPPED_MAP);
    game.loadMapObjects(folder.file("objects.svg"));
    // The map says flip=yes and the word inverts that, so the result is unflipped, where the same
    // map without the word is flipped.
    EXPECT_FALSE(game.isMapFlipped());
}

}  // namespace
