#include "app/headless/VisualManagerInterface.h"
#include "config/StaticObjectSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/VehicleSpec.h"
#include "factions/GovernArea.h"
#include "game/Game.h"
#include "items/Placement.h"
#include "maploader/MapInfo.h"
#include "maploader/WorldLoader.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MapDrawing.h"
#include "tests/support/ResourceGroup.h"
#include "world/ObjectRegistry.h"
#include "world/RoadNetwork.h"
#include "world/StaticObject.h"
#include "world/VehicleSpawnRecord.h"
#include "world/WorldBlock.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string VALLEY_MEDIA = std::string(ZKT_SOURCE_DIR) + "/media";
const std::string VALLEY_FOLDER = VALLEY_MEDIA + "/packages/vanilla/maps/valley";
const std::string VALLEY_OBJECTS = VALLEY_FOLDER + "/objects.svg";

// The large demo map loaded as the game's init loads it: the terrain layers,
// the world and its blocks, then the objects with their route networks. The
// vehicle kinds its spawns name stand in for the content.
struct ValleyMapLoad : ::testing::Test {
    ValleyMapLoad() {
        defaultSpec.id = 0;
        defaultSpec.key = "default";
        GameTestAccess::staticObjectSpecs(game).push_back(&defaultSpec);
        const char* const kinds[] = {"pickup", "carrier", "boat"};
        for (int32_t i = 0; i < 3; ++i) {
            vehicleKinds[i].index = i;
            vehicleKinds[i].key = kinds[i];
            GameTestAccess::vehicleSpecs(game).push_back(&vehicleKinds[i]);
        }
        GameTestAccess::visualManager(game) = &visuals;
        GameTestAccess::roadNetwork(game) = &road;
        GameTestAccess::waterNetwork(game) = &water;
        GameTestAccess::groundNetwork(game) = &ground;
    }

    ~ValleyMapLoad() override {
        GameTestAccess::visualManager(game) = nullptr;
        GameTestAccess::roadNetwork(game) = nullptr;
        GameTestAccess::waterNetwork(game) = nullptr;
        GameTestAccess::groundNetwork(game) = nullptr;
        GameTestAccess::staticObjectSpecs(game).clear();
        GameTestAccess::vehicleSpecs(game).clear();
    }

    void load() {
        {
            WorldLoader loader;
            loader.attach(&game);
            loader.loadTerrainLayers(VALLEY_OBJECTS);
        }
        game.createWorld();
        game.createWorldBlocks();
        game.loadMapObjects(VALLEY_OBJECTS);
    }

    TestSupport::LogCapture capture;
    TestSupport::EngineRoot root{true};
    TestSupport::ResourceGroup general{"General", {VALLEY_MEDIA}};
    TestSupport::ResourceGroup session{ContentTables::getSessionResourceGroup(), {VALLEY_FOLDER}};
    Game game{nullptr};
    StaticObjectSpec defaultSpec;
    VehicleSpec vehicleKinds[3];
    Visual::ManagerInterface visuals;
    RoadNetwork road;
    RoadNetwork water;
    RoadNetwork ground;
};

TEST(ValleyMap, ObjectsFileIsADrawingOfLayers) {
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile(VALLEY_OBJECTS)) << document.ErrorDesc();
    const TiXmlElement* svg = document.RootElement();
    ASSERT_NE(svg, nullptr);
    EXPECT_STREQ(svg->Attribute("width"), "4096");
    EXPECT_STREQ(svg->Attribute("viewBox"), "0 0 4096 4096");
    std::vector<std::string> labels;
    for (const TiXmlElement* group = svg->FirstChildElement(); group; group = group->NextSiblingElement())
        labels.push_back(group->Attribute("inkscape:label") ? group->Attribute("inkscape:label") : "");
    EXPECT_EQ(labels, (std::vector<std::string>{"materials", "bases", "road", "layer1"}));

    TestSupport::DrawingFaults faults;
    TestSupport::inspectDrawing(svg, faults);
    EXPECT_EQ(faults.repeatedIds, std::vector<std::string>());
    EXPECT_EQ(faults.unpainted, std::vector<std::string>());
    EXPECT_EQ(faults.badPaths, std::vector<std::string>());

    const MapInfo info = WorldLoader::loadMapInfo(VALLEY_OBJECTS);
    EXPECT_EQ(info.name, "Valley");
    EXPECT_TRUE(info.visibleInMenu);
}

// What the map holds, counted: a change of the tool shows here.
TEST_F(ValleyMapLoad, LoadsThirtyTwoBasesWithTheirRoadsSpawnsAndWalls) {
    load();
    for (const std::string& line : capture.lines())
        for (const char* fault : {"CHECK", "ERROR", "WARNING"})
            EXPECT_EQ(line.find(fault), std::string::npos) << line;

    // Twelve bases on the north bank, sixteen on the south bank, four at
    // the river for the taking; each in a block of its own.
    std::map<int32_t, int32_t> basesBySide;
    std::set<const WorldBlock*> baseBlocks;
    for (const GovernArea* base : game.getRegistry().getGovernAreas()) {
        ++basesBySide[base->getMapFactionIndex()];
        baseBlocks.insert(game.getBlockGrid().getBlockAt(base->getCaptureZone().getCenter()));
    }
    EXPECT_EQ(basesBySide, (std::map<int32_t, int32_t>{{-1, 4}, {0, 12}, {1, 16}}));
    EXPECT_EQ(baseBlocks.size(), 32u);

    // Four soldier spawns and a weapon rack at every base, a stash at the two
    // headquarters and the bridgeheads; pickups, carriers and two boats.
    EXPECT_EQ(game.getRegistry().getStaticSpawnPoints().size(), 128u);
    std::map<int32_t, int32_t> supplyKinds;
    for (const WorldBlock* block : game.getBlockGrid().getWorldBlocks())
        for (const Placement& point : block->getItemSupplyPoints())
            ++supplyKinds[point.kind];
    EXPECT_EQ(supplyKinds, (std::map<int32_t, int32_t>{{1, 32}, {3, 4}}));
    std::map<std::string, int32_t> vehicleKeys;
    for (const VehicleSpawnRecord& point : game.getRegistry().getVehicleSpawnPoints()) {
        ASSERT_EQ(point.ids.size(), 1u) << point.name;
        ++vehicleKeys[vehicleKinds[point.ids[0]].key];
    }
    EXPECT_EQ(vehicleKeys, (std::map<std::string, int32_t>{{"boat", 2}, {"carrier", 4}, {"pickup", 10}}));
    EXPECT_EQ(game.getBlockGrid().getNetworkResolvers().size(), 33u);
    EXPECT_EQ(game.getRegistry().getGenericNodes().size(), 32u);

    // The bridge, the walls and the lookouts whose ladders found their wall.
    EXPECT_EQ(game.getBlockGrid().getPlatforms().size(), 1u);
    EXPECT_EQ(game.getBlockGrid().getTrenchLines().size(), 146u);
    EXPECT_EQ(game.getRegistry().getStaticObjects().size(), 754u);
    size_t ladders = 0;
    for (const StaticObject* object : game.getRegistry().getStaticObjects())
        ladders += object->getLadders().size();
    EXPECT_EQ(ladders, 8u);

    // One road network over both banks: every node reaches the bridge.
    EXPECT_EQ(road.getNodes().size(), 1140u);
    const int32_t bridge = road.findNearestNode(Ogre::Vector3(1024.0f, 0.0f, 900.0f));
    ASSERT_GE(bridge, 0);
    RoadNetwork::DistanceTable distances;
    RoadNetwork::PredecessorTable predecessors;
    // A goal no node has: the search reaches everything it can.
    road.findRoute(bridge, -1, distances, predecessors, false, Ogre::Vector3::ZERO);
    EXPECT_EQ(size_t(std::count_if(predecessors.begin(), predecessors.end(), [](int32_t p) { return p >= 0; })) + 1,
              road.getNodes().size());
    EXPECT_EQ(water.getNodes().size(), 106u);
    EXPECT_EQ(ground.getNodes().size(), 20854u);
}

}  // namespace
