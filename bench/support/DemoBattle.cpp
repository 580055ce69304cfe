/*
 * Puts one game on a demo map, fills it with soldiers and advances it step by step, so that
 * measurements share the same setup. The constructor builds log, engine, application and game in
 * that order. A caller then either places soldiers by hand with addSoldiers or starts a real match
 * with startMatch, and afterwards calls step repeatedly. The timer kept between steps decides
 * which of them also run a game tick. The free functions at the end read the process's memory
 * figures from Linux's /proc.
 */
#include "bench/support/DemoBattle.h"

#include "ai/AiSystem.h"
#include "app/Application.h"
#include "app/MatchSettings.h"
#include "app/UserInitData.h"
#include "config/SoldierGroup.h"
#include "factions/Faction.h"
#include "game/Game.h"
#include "metagame/MetaGameInterface.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/ResourceGroup.h"
#include "world/BlockGrid.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <sstream>
#include <time.h>

namespace BenchSupport {

const char* const CROSSING_MAP = "media/packages/vanilla/maps/crossing";
const char* const BATTLE_MAP = "media/packages/vanilla/maps/valley";

DemoBattle::DemoBattle(const std::string& logName, const std::string& mapLocation,
                       const std::vector<std::string>& words, MetaGameInterface* metaGame) {
    // The log is the default one, which the destructor relies on to find it again. It writes no
    // file; mProblems hears the messages either way.
    mLogs.createLog(logName, true, std::getenv("ZKT_BENCH_LOG") != nullptr, true)->addListener(&mProblems);
    std::filesystem::create_directory_symlink(std::string(ZKT_SOURCE_DIR) + "/media", mFolder.file("media"));
    mRoot.reset(new TestSupport::EngineRoot(true));
    mGeneral.reset(new TestSupport::ResourceGroup("General", {"media"}));
    mApp.reset(new Application());
    // The words must be in place before the game is made and initialised, so that they hold during
    // its whole setup.
    mApp->arguments() = words;
    // Ownership passes to the application here: the caller must not delete the link, and may use
    // it only while this battle lives.
    if (metaGame)
        mApp->setMetaGameInterface(std::unique_ptr<MetaGameInterface>(metaGame));
    mGame.reset(new Game(mApp.get()));
    mGame->setMapResourceLocation(mapLocation);
    mGame->preInit();
    mApp->prepareModeChange(mGame.get(), nullptr);
}

DemoBattle::~DemoBattle() {
    // The listener goes last, so problems logged while the game shuts down are still counted.
    mGame->uninit();
    mLogs.getDefaultLog()->removeListener(&mProblems);
}

std::vector<Character*> DemoBattle::addSoldiers(int32_t count, const Ogre::Vector3& firstSpot, float spacing) {
    Game& game = *mGame;
    Faction* faction = game.getRegistry().getFaction(0);
    const SoldierGroup* group = nullptr;
    // Takes the first group with a body model; faction 0 must have one, as each soldier is created
    // from its first model.
    for (const auto& entry : faction->getSoldierGroups())
        if (!group && !entry.second->getModels().empty())
            group = entry.second.get();
    // The smallest square that holds them all: 400 soldiers give a side of 20, so soldier 45
    // stands in column 5 of row 2, at spacing 2 that is 10 along x and 4 along z.
    const int32_t side = int32_t(std::ceil(std::sqrt(float(count))));
    std::vector<Character*> soldiers;
    for (int32_t i = 0; i < count; ++i) {
        Character* soldier = game.createCharacter(group->getModels()[0].name, 0, group->getId(), faction->getColour());
        Person* person = game.getRegistry().createPerson();
        person->setFactionId(0);
        person->setSoldierGroup(group->getId());
        soldier->setPerson(person);
        GameTestAccess::characters(game).push_back(soldier);

        Ogre::Vector3 spot = firstSpot + Ogre::Vector3(spacing * float(i % side), 0.0f, spacing * float(i / side));
        // The ground height replaces the y of firstSpot, so callers need only choose x and z.
        spot.y = game.getBlockGrid().getGroundHeightWithObject(spot, nullptr, nullptr);
        WorldBlock* block = game.getBlockGrid().getBlockAt(spot);
        block->addCharacter(soldier);
        person->setWorldBlock(block);
        GameTestAccess::activateBlock(*block);
        soldier->setPosition(spot);
        soldiers.push_back(soldier);
    }
    return soldiers;
}

void DemoBattle::startMatch(int32_t soldiers) {
    MatchSettings settings = mGame->getMatchSettings();
    settings.max_soldiers = soldiers;
    mGame->startMatch(settings, UserInitData(false), true, std::string(), true);
    keepEveryBlockActive();
}

void DemoBattle::keepEveryBlockActive() {
    // The game switches blocks only when users come, go or move, and a match
    // start deactivates them all: with nobody connected, a run with every
    // block active switches them on as a first user's connection would.
    const std::vector<WorldBlock*>& blocks = mGame->getBlockGrid().getWorldBlocks();
    if (mGame->isNoSimulation() && !blocks.empty() && !blocks.front()->isActive())
        mGame->activateBlocksAround(nullptr, nullptr);
}

namespace {

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

}  // namespace

void DemoBattle::step(StepTimes* times) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = times ? Clock::now() : Clock::time_point();
    const double startCpu = times ? threadSeconds() : 0.0;
    double ai = 0.0;
    double aiCpu = 0.0;
    mTickTimer -= Application::STEP_LENGTH;
    // With steps of 1/60 s and ticks of 1/30 s, every second call ticks. The timer is set anew,
    // not added to, so an overshoot is not carried over.
    const bool ticked = mTickTimer <= 0.0f;
    if (ticked) {
        mGame->preTick();
        AiSystem* scheduler = times ? mGame->getRegistry().getAiSystem() : nullptr;
        if (scheduler) {
            // The step's AI pass runs on its own, timed; the rest of the
            // 30 Hz step runs with the scheduler held.
            scheduler->setEnabled(false);
            mGame->tick(Application::TICK_LENGTH);
            scheduler->setEnabled(true);
            const Clock::time_point aiStart = Clock::now();
            const double aiStartCpu = threadSeconds();
            scheduler->update(Application::TICK_LENGTH);
            aiCpu = threadSeconds() - aiStartCpu;
            ai = std::chrono::duration<double>(Clock::now() - aiStart).count();
        } else {
            mGame->tick(Application::TICK_LENGTH);
        }
        mTickTimer = Application::TICK_LENGTH;
    }
    mGame->update(Application::STEP_LENGTH);
    keepEveryBlockActive();
    if (times) {
        // The totals include the AI pass: a step of 12 ms with 5 ms of ai spent 7 ms on the rest.
        // Without a tick both AI figures are 0.
        times->stepCpu = threadSeconds() - startCpu;
        times->step = std::chrono::duration<double>(Clock::now() - start).count();
        times->ai = ai;
        times->aiCpu = aiCpu;
        times->ticked = ticked;
    }
}

namespace {

// A "<key>: <n> kB" line of the process's status.
double statusMegabytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // Comparing the colon too keeps a longer key from matching. "VmRSS: 204800 kB" gives 200.
        if (line.compare(0, key.size() + 1, key + ":") != 0)
            continue;
        std::istringstream fields(line.substr(key.size() + 1));
        double kilobytes = 0.0;
        fields >> kilobytes;
        return kilobytes / 1024.0;
    }
    return 0.0;
}

}  // namespace

double residentMegabytes() { return statusMegabytes("VmRSS"); }

double peakResidentMegabytes() { return statusMegabytes("VmHWM"); }

void resetPeakResident() {
    // Freed heap memory goes back to the system first, so that the new peak does not start from
    // it.
    malloc_trim(0);
    // "5" resets the peak resident set (Linux 4.0 and later).
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace BenchSupport
