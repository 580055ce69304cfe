#include "app/headless/VisualManagerInterface.h"
#include "config/StaticObjectSpec.h"
#include "definitions/ContentTables.h"
#include "game/Game.h"
#include "maploader/WorldLoader.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/ResourceGroup.h"
#include "world/ObjectRegistry.h"
#include "world/RoadNetwork.h"

#include <benchmark/benchmark.h>

#include <OgreLogManager.h>

#include <sys/resource.h>

#include <string>

namespace {

const std::string MEDIA = std::string(ZKT_SOURCE_DIR) + "/media";
const std::string CROSSING_FOLDER = MEDIA + "/packages/vanilla/maps/crossing";
const std::string VALLEY_FOLDER = MEDIA + "/packages/vanilla/maps/valley";

// One load of a demo map into a fresh game: the terrain layers, world and
// blocks as the game's init builds them from the map's folder, then the map's
// objects with their route networks.
void loadMap(const std::string& folder) {
    Game game(nullptr);
    StaticObjectSpec defaultSpec;
    defaultSpec.id = 0;
    defaultSpec.key = "default";
    Visual::ManagerInterface visuals;
    RoadNetwork road;
    RoadNetwork water;
    RoadNetwork ground;
    GameTestAccess::staticObjectSpecs(game).push_back(&defaultSpec);
    GameTestAccess::visualManager(game) = &visuals;
    GameTestAccess::roadNetwork(game) = &road;
    GameTestAccess::waterNetwork(game) = &water;
    GameTestAccess::groundNetwork(game) = &ground;
    {
        WorldLoader loader;
        loader.attach(&game);
        loader.loadTerrainLayers(folder + "/objects.svg");
    }
    game.createWorld();
    game.createWorldBlocks();
    game.loadMapObjects(folder + "/objects.svg");
    benchmark::DoNotOptimize(game.getRegistry().getStaticObjects().size());
    GameTestAccess::visualManager(game) = nullptr;
    GameTestAccess::roadNetwork(game) = nullptr;
    GameTestAccess::waterNetwork(game) = nullptr;
    GameTestAccess::groundNetwork(game) = nullptr;
    GameTestAccess::staticObjectSpecs(game).clear();
}

void runMapLoads(benchmark::State& state, const std::string& folder) {
    Ogre::LogManager logs;
    logs.createLog("MapLoadBench.log", true, false, true);
    TestSupport::EngineRoot root(true);
    TestSupport::ResourceGroup general("General", {MEDIA});
    TestSupport::ResourceGroup session(ContentTables::getSessionResourceGroup(), {folder});
    for (auto _ : state)
        loadMap(folder);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives the peak resident set in kilobytes.
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_LoadCrossingMap(benchmark::State& state) {
    runMapLoads(state, CROSSING_FOLDER);
}

// The large map of the battle benchmarks: thirty-two bases on 2048 by 2048.
// The peak is the process's; after the small map's loads it is this map's.
void BM_LoadValleyMap(benchmark::State& state) {
    runMapLoads(state, VALLEY_FOLDER);
}

}  // namespace

BENCHMARK(BM_LoadCrossingMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadValleyMap)->Unit(benchmark::kMillisecond);
