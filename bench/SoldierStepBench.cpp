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
// The flat dry ground of the North base; the soldiers stand in a square grid
// from here on, two units apart, and walk east.
const Ogre::Vector3 FIRST_SPOT(500.0f, 0.0f, 260.0f);
const float SPACING = 2.0f;

// The game's 1/60 s update on the demo map with the soldiers: the game and
// the soldiers are made outside the timing, one second of settling first.
void BM_SoldierStep(benchmark::State& state) {
    BenchSupport::DemoBattle battle("SoldierStepBench.log");
    Game& game = battle.game();
    for (Character* soldier : battle.addSoldiers(int32_t(state.range(0)), FIRST_SPOT, SPACING)) {
        if (state.range(1) != 0) {
            soldier->getController()->setRun(false);
            soldier->getController()->setMoveDirection(Ogre::Vector3::UNIT_X);
        }
    }
    for (int32_t i = 0; i < 60; ++i)
        game.update(STEP);

    std::vector<float> starts;
    for (Character* soldier : game.getRegistry().getCharacters())
        starts.push_back(soldier->getPosition().x);

    for (auto _ : state)
        game.update(STEP);

    // The soldiers that walked (a unit east or more) and those on the ground:
    // a check that the figures measure what they say.
    int32_t walked = 0;
    int32_t onGround = 0;
    for (size_t i = 0; i < starts.size(); ++i) {
        const Character& soldier = *game.getRegistry().getCharacters()[i];
        walked += soldier.getPosition().x > starts[i] + 1.0f ? 1 : 0;
        onGround += soldier.isOnGround() ? 1 : 0;
    }
    state.counters["walked"] = double(walked);
    state.counters["on_ground"] = double(onGround);
    state.SetLabel(state.range(1) ? "walking" : "standing");
}

}  // namespace

// 10 s of play per run; a step has 16.7 ms.
BENCHMARK(BM_SoldierStep)
    ->ArgsProduct({{100, 400}, {0, 1}})
    ->ArgNames({"soldiers", "walking"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchSupport::runLength(600));
