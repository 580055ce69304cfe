#include "ai/AiSystem.h"
#include "ai/FighterAi.h"
#include "ai/steering/MoveTarget.h"
#include "bench/support/CheckRun.h"
#include "bench/support/DemoBattle.h"
#include "game/Game.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterController.h"
#include "world/ObjectRegistry.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr float STEP = 1.0f / 60.0f;
// The soldiers stand in a square grid two units apart west of the low wall
// by the South base, outside every network resolver, each sent 40 units
// east (over or round the wall).
const Ogre::Vector3 FIRST_SPOT(390.0f, 0.0f, 680.0f);
const float SPACING = 2.0f;
const Ogre::Vector3 TRIP(40.0f, 0.0f, 0.0f);

// The AI passes of one 30 Hz step (two game updates) with the soldiers
// walking to their targets; the rest of the game's update runs outside the
// timing, with the AI switched off.
void BM_FighterAiStep(benchmark::State& state) {
    BenchSupport::DemoBattle battle("FighterAiStepBench.log");
    Game& game = battle.game();
    AiSystem* ai = game.getRegistry().getAiSystem();
    for (Character* soldier : battle.addSoldiers(int32_t(state.range(0)), FIRST_SPOT, SPACING)) {
        soldier->getController()->setRun(false);
        ai->addFighterAi(soldier->getController(), soldier);
        ai->findFighterAi(soldier)->getMoveTarget()->arriveAt(soldier->getPosition() + TRIP);
    }
    for (int32_t i = 0; i < 60; ++i)
        game.update(STEP);
    std::vector<float> starts;
    for (Character* soldier : game.getRegistry().getCharacters())
        starts.push_back(soldier->getPosition().x);

    for (auto _ : state) {
        state.PauseTiming();
        ai->setEnabled(false);
        game.update(STEP);
        game.update(STEP);
        ai->setEnabled(true);
        state.ResumeTiming();
        ai->update(2.0f * STEP);
    }

    // The soldiers that set off (a unit east or more): a check that the
    // figures measure walking soldiers.
    int32_t walked = 0;
    for (size_t i = 0; i < starts.size(); ++i)
        walked += game.getRegistry().getCharacters()[i]->getPosition().x > starts[i] + 1.0f ? 1 : 0;
    state.counters["walked"] = double(walked);
}

}  // namespace

// 10 s of play per run.
BENCHMARK(BM_FighterAiStep)
    ->Arg(100)
    ->Arg(400)
    ->ArgNames({"soldiers"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchSupport::runLength(300));
