#pragma once

#include "bench/support/LogProblems.h"
#include "tests/support/TempFolder.h"

#include <OgreLogManager.h>
#include <OgreVector.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Application;
class Character;
class Game;
class MetaGameInterface;

namespace TestSupport {
class EngineRoot;
class ResourceGroup;
}  // namespace TestSupport

namespace BenchSupport {

// The small demo map of the tests.
extern const char* const CROSSING_MAP;
// The map the whole-battle measurements run on.
extern const char* const BATTLE_MAP;

// What one fixed step of the battle took, in seconds of wall time and of
// the thread's processor time (which a busy machine does not stretch).
struct StepTimes {
    // The whole 1/60 s step, with the 30 Hz step when one was due.
    double step = 0.0;
    double stepCpu = 0.0;
    // The AI scheduler's share of the 30 Hz step; 0 in a step without one.
    double ai = 0.0;
    double aiCpu = 0.0;
    bool ticked = false;
};

// A demo map's game, built as the tests build it, in a temporary working
// folder that links the project's media; the engine's log (the named log)
// is written nowhere, or to the console when the environment variable
// ZKT_BENCH_LOG is set. The command-line words reach the game's init (as
// "no_simulation"); a metagame link, when given, hears the battle's events
// (the battle's application owns it). The game is torn down with the object.
class DemoBattle {
public:
    explicit DemoBattle(const std::string& logName, const std::string& mapLocation = CROSSING_MAP,
                        const std::vector<std::string>& words = {},
                        MetaGameInterface* metaGame = nullptr);
    ~DemoBattle();
    DemoBattle(const DemoBattle&) = delete;
    DemoBattle& operator=(const DemoBattle&) = delete;

    Game& game() { return *mGame; }
    Application& application() { return *mApp; }
    // The fault lines logged since the battle's engine started.
    const LogProblems& logProblems() const { return mProblems; }
    // Soldiers of faction 0's first group with models, each bound to a person
    // and put into the (active) block he stands in, as the game will spawn
    // them: a square grid from the first spot on, spacing apart along x and z.
    std::vector<Character*> addSoldiers(int32_t count, const Ogre::Vector3& firstSpot, float spacing);

    // A new match with the map's rules and room for that many soldiers of
    // all factions together, as the metagame's start_game starts one (with
    // the default save's fixed seed).
    void startMatch(int32_t soldiers);
    // One fixed 1/60 s step as the server's frame loop runs it: every second
    // step first the 30 Hz step, then the update. With times, the step and
    // the AI scheduler's share of it are timed. With no_simulation every
    // block is kept active, also across match restarts.
    void step(StepTimes* times = nullptr);

private:
    void keepEveryBlockActive();

    Ogre::LogManager mLogs;
    LogProblems mProblems;
    TestSupport::TempFolder mFolder{true};
    std::unique_ptr<TestSupport::EngineRoot> mRoot;
    std::unique_ptr<TestSupport::ResourceGroup> mGeneral;
    std::unique_ptr<Application> mApp;
    std::unique_ptr<Game> mGame;
    float mTickTimer = 0.0f;
};

// The process's resident set and its peak since the last reset, in
// megabytes (0 when the system does not tell).
double residentMegabytes();
double peakResidentMegabytes();
// Starts a new peak at the present resident set; heap the process freed is
// handed back first, so the peak belongs to what runs next.
void resetPeakResident();

}  // namespace BenchSupport
