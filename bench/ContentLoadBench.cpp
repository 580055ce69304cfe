#include "app/Application.h"
#include "bench/support/CheckRun.h"
#include "game/Game.h"

#include <benchmark/benchmark.h>

#include <OgreDefaultHardwareBufferManager.h>
#include <OgreLogManager.h>
#include <OgreResourceGroupManager.h>
#include <OgreRoot.h>

#include <sys/resource.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

// A working folder that holds the project's content, as the server finds it
// when started from the project folder.
class ContentFolder {
public:
    ContentFolder() {
        std::string pattern = (fs::temp_directory_path() / "zkt_bench_XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        mPath = pattern;
        fs::create_directory_symlink(fs::path(ZKT_SOURCE_DIR) / "media", mPath / "media");
        mPrevious = fs::current_path();
        fs::current_path(mPath);
    }
    ~ContentFolder() {
        std::error_code ignored;
        fs::current_path(mPrevious, ignored);
        fs::remove_all(mPath, ignored);
    }

private:
    fs::path mPath;
    fs::path mPrevious;
};

long peakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The lobby's whole initialisation, from the map configuration to the last
// definition link, and its teardown outside the timing.
void BM_LobbyInit(benchmark::State& state) {
    ContentFolder folder;
    Ogre::LogManager logs;
    logs.createLog("bench.log", true, false, true);
    Ogre::Root root("", "", "");
    // The terrain's images are decoded as the server decodes them.
    root.loadPlugin(std::string(ZKT_OGRE_PLUGIN_DIR) + "/Codec_FreeImage");
    Ogre::DefaultHardwareBufferManager buffers;
    Ogre::ResourceGroupManager& resources = Ogre::ResourceGroupManager::getSingleton();
    resources.addResourceLocation("media", "FileSystem", "General", false);
    resources.initialiseResourceGroup("General");
    for (auto _ : state) {
        Application application;
        Game game(&application);
        game.preInit();
        game.init({});
        state.PauseTiming();
        game.uninit();
        state.ResumeTiming();
    }
    state.counters["peak_rss_kb"] = double(peakResidentKilobytes());
}

}  // namespace

BENCHMARK(BM_LobbyInit)->Unit(benchmark::kMillisecond)->Iterations(BenchSupport::runLength(5));
