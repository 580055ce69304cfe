#include "app/HeadlessUpdater.h"
#include "bench/support/BattleTally.h"
#include "bench/support/CheckRun.h"
#include "bench/support/DemoBattle.h"
#include "game/Game.h"
#include "soldiers/Person.h"
#include "world/BlockGrid.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t STEPS_PER_MINUTE = 60 * 60;
constexpr int32_t WARM_UP_MINUTES = 1;
constexpr int32_t MEASURED_MINUTES = 2;

// The sum of the durations, which are left sorted.
double sumAndSort(std::vector<double>& durations) {
    double total = 0.0;
    for (double each : durations)
        total += each;
    std::sort(durations.begin(), durations.end());
    return total;
}

// The battle's state at the end of a run, as counters.
void countBattle(benchmark::State& state, Game& game, const BenchSupport::BattleTally& tally) {
    int64_t living = 0;
    for (const Person* person : game.getRegistry().getPersons())
        living += person->isDead() ? 0 : 1;
    int64_t virtualSoldiers = 0;
    for (const WorldBlock* block : game.getBlockGrid().getWorldBlocks())
        virtualSoldiers += int64_t(block->getVirtualCharacters().size());
    state.counters["living"] = double(living);
    state.counters["materialised"] = double(game.getRegistry().getCharacters().size());
    state.counters["virtual"] = double(virtualSoldiers);
    state.counters["kills"] = double(tally.counts().kills);
    state.counters["captures"] = double(tally.counts().baseCaptures);
    state.counters["calls"] = double(tally.counts().callsLaunched);
    state.counters["vehicles_destroyed"] = double(tally.counts().vehiclesDestroyed);
    state.counters["match_results"] = double(tally.counts().matchResults);
}

// A whole battle on the demo map: two factions with room for that many
// soldiers together, the AI on, nobody connected; with no_simulation every
// block is active (every soldier fully simulated), without it the blocks
// stay inactive as on a dedicated server nobody plays on. After a simulated
// minute of warm-up, each iteration is one 1/60 s step of the frame loop.
// With sleeping the steps keep the server's pace, each sleeping until the
// next 1/60 s deadline as the server's loop does: what the step reads has
// gone cold in the caches by then, as it has in the real server.
void BM_Battle(benchmark::State& state) {
    const int32_t soldiers = int32_t(state.range(0));
    const bool fullSimulation = state.range(1) != 0;
    const bool sleeping = state.range(2) != 0;
    BenchSupport::resetPeakResident();
    auto* link = new BenchSupport::BattleTally();
    const BenchSupport::BattleTally& tally = *link;
    std::vector<std::string> words;
    if (fullSimulation)
        words.push_back("no_simulation");
    BenchSupport::DemoBattle battle("BattleBench.log", BenchSupport::BATTLE_MAP, words, link);
    battle.startMatch(soldiers);
    for (int64_t i = 0; i < BenchSupport::runLength(WARM_UP_MINUTES * STEPS_PER_MINUTE, 2); ++i)
        battle.step();

    std::vector<double> steps;
    std::vector<double> stepsCpu;
    steps.reserve(size_t(state.max_iterations));
    stepsCpu.reserve(size_t(state.max_iterations));
    double aiSeconds = 0.0;
    double aiCpuSeconds = 0.0;
    int64_t ticks = 0;
    BenchSupport::StepTimes times;
    const int64_t origin = HeadlessUpdater::monotonicMicroseconds();
    int64_t stepIndex = 0;
    for (auto _ : state) {
        if (sleeping) {
            // Outside the step's own timing, as the server's sleep is.
            ++stepIndex;
            HeadlessUpdater::sleepUntilMonotonic(origin + stepIndex * HeadlessUpdater::MICROSECONDS_PER_SECOND /
                                                              HeadlessUpdater::STEPS_PER_SECOND);
        }
        battle.step(&times);
        steps.push_back(times.step);
        stepsCpu.push_back(times.stepCpu);
        if (times.ticked) {
            aiSeconds += times.ai;
            aiCpuSeconds += times.aiCpu;
            ++ticks;
        }
    }

    // Wall time, and the thread's processor time, which a machine shared
    // with other work does not stretch.
    const double total = sumAndSort(steps);
    const double totalCpu = sumAndSort(stepsCpu);
    const size_t p99 = std::min(steps.size() - 1, size_t(double(steps.size()) * 0.99));
    state.counters["sim_s_per_wall_s"] = double(steps.size()) / 60.0 / total;
    state.counters["update_ms_mean"] = 1000.0 * total / double(steps.size());
    state.counters["update_ms_p99"] = 1000.0 * steps[p99];
    state.counters["ai_ms_per_30Hz_step"] = ticks > 0 ? 1000.0 * aiSeconds / double(ticks) : 0.0;
    state.counters["sim_s_per_cpu_s"] = double(stepsCpu.size()) / 60.0 / totalCpu;
    state.counters["update_cpu_ms_mean"] = 1000.0 * totalCpu / double(stepsCpu.size());
    state.counters["update_cpu_ms_p99"] = 1000.0 * stepsCpu[p99];
    state.counters["ai_cpu_ms_per_30Hz_step"] = ticks > 0 ? 1000.0 * aiCpuSeconds / double(ticks) : 0.0;
    state.counters["peak_rss_MB"] = BenchSupport::peakResidentMegabytes();
    state.counters["log_faults"] =
        double(battle.logProblems().checks + battle.logProblems().errors + battle.logProblems().halts);
    countBattle(state, battle.game(), tally);
}

}  // namespace

BENCHMARK(BM_Battle)
    ->Args({100, 0, 0})
    ->Args({200, 0, 0})
    ->Args({400, 0, 0})
    ->Args({100, 1, 0})
    ->Args({200, 1, 0})
    ->Args({400, 1, 0})
    ->Args({400, 1, 1})
    ->ArgNames({"soldiers", "no_simulation", "sleeping"})
    ->Iterations(BenchSupport::runLength(MEASURED_MINUTES * STEPS_PER_MINUTE))
    ->Unit(benchmark::kMillisecond);
