#include "bench/support/DemoBattle.h"
#include "game/Game.h"
#include "soldiers/Character.h"
#include "tests/support/GameTestAccess.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <vector>

namespace {

// The flat dry ground of the North base; the soldiers stand in a square grid
// from here on, two units apart, all near the first one's user.
const Ogre::Vector3 SYNC_FIRST_SPOT(500.0f, 0.0f, 260.0f);
const float SYNC_SPACING = 2.0f;

// The demo map with the soldiers, the first one machine 1's user.
void setUpBattle(BenchSupport::DemoBattle& battle, int32_t soldiers) {
    Game& game = battle.game();
    std::vector<Character*> added = battle.addSoldiers(soldiers, SYNC_FIRST_SPOT, SYNC_SPACING);
    GameTestAccess::addMachines(game, 2);
    game.setUserCharacter(1, added.front());
}

// The snapshot a joining client receives.
void BM_WriteCompleteSync(benchmark::State& state) {
    BenchSupport::DemoBattle battle("WorldSyncBench.log");
    setUpBattle(battle, int32_t(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        battle.game().writeCompleteSync(out);
        bytes = out.str().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}

// One client's kind 0 update, as the server's step writes it.
void BM_WriteObjectUpdate(benchmark::State& state) {
    BenchSupport::DemoBattle battle("WorldSyncBench.log");
    setUpBattle(battle, int32_t(state.range(0)));
    std::ostringstream out;
    size_t bytes = 0;
    for (auto _ : state) {
        out.str(std::string());
        battle.game().writeObjectUpdate(out, 1, 0);
        bytes = size_t(out.tellp());
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}

}  // namespace

BENCHMARK(BM_WriteCompleteSync)->Arg(100)->Arg(400)->ArgName("soldiers")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteObjectUpdate)->Arg(100)->Arg(400)->ArgName("soldiers")->Unit(benchmark::kMicrosecond);
