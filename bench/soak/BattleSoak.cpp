#include "bench/support/BattleTally.h"
#include "bench/support/DemoBattle.h"
#include "game/Game.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <memory>
#include <string>

// The soak run: the battle on the demo map with every block active, stepped
// without sleeping for a number of simulated minutes; it prints the resident
// memory as it goes and, at the end, its growth from minute 5 to the last
// minute and the fault lines of the log. Exit status 1 when memory grew by
// more than 5 % or the log holds a CHECK, ERROR or halt, 2 for a run too short
// to compare.
//   BattleSoak [minutes=60 (10 or more)] [soldiers=400] [map=<map folder>]
namespace {

constexpr int32_t STEPS_PER_MINUTE = 60 * 60;
// The first sample: by then the sides have filled up and the pools of the
// battle have grown to their working size.
constexpr int32_t FIRST_MEASURED_MINUTE = 5;
// The last minute is at least this far from the first sample (one print
// interval): a shorter stretch shows no growth whatever the battle keeps.
constexpr int32_t MIN_MEASURED_SPAN = 5;
constexpr int32_t SHORTEST_RUN = FIRST_MEASURED_MINUTE + MIN_MEASURED_SPAN;
constexpr double ALLOWED_GROWTH = 0.05;

std::string wordValue(int argc, char** argv, const std::string& key, const std::string& fallback) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.compare(0, key.size() + 1, key + "=") == 0)
            return word.substr(key.size() + 1);
    }
    return fallback;
}

int32_t livingSoldiers(const Game& game) {
    int32_t living = 0;
    for (const Person* person : game.getRegistry().getPersons())
        living += person->isDead() ? 0 : 1;
    return living;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string minutesWord = wordValue(argc, argv, "minutes", "60");
    const int32_t minutes = std::atoi(minutesWord.c_str());
    const int32_t soldiers = std::atoi(wordValue(argc, argv, "soldiers", "400").c_str());
    const std::string map = wordValue(argc, argv, "map", BenchSupport::BATTLE_MAP);
    if (minutes < SHORTEST_RUN || soldiers < 0) {
        if (minutes < SHORTEST_RUN)
            std::cerr << "soak refused: minutes=" << minutesWord << " is too short to compare: the resident memory at "
                      << "minute " << FIRST_MEASURED_MINUTE << " is compared with that of the last minute, "
                      << MIN_MEASURED_SPAN << " or more minutes later; the shortest run is minutes=" << SHORTEST_RUN
                      << std::endl;
        std::cerr << "usage: BattleSoak [minutes=60 (" << SHORTEST_RUN << " or more)] [soldiers=400] [map=<map folder>]"
                  << std::endl;
        return 2;
    }

    auto* link = new BenchSupport::BattleTally();
    const BenchSupport::BattleTally& tally = *link;
    BenchSupport::DemoBattle battle("BattleSoak.log", map, {"no_simulation"}, link);
    battle.startMatch(soldiers);
    std::cout << "soak: " << map << ", " << soldiers << " soldiers, no_simulation, " << minutes
              << " simulated minutes" << std::endl;

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    double residentAtFirst = 0.0;
    double residentAtLast = 0.0;
    std::cout << std::fixed << std::setprecision(1);
    for (int32_t minute = 1; minute <= minutes; ++minute) {
        for (int32_t i = 0; i < STEPS_PER_MINUTE; ++i)
            battle.step();
        const double resident = BenchSupport::residentMegabytes();
        if (minute == FIRST_MEASURED_MINUTE)
            residentAtFirst = resident;
        if (minute == minutes)
            residentAtLast = resident;
        if (minute % 5 == 0 || minute == 1 || minute == minutes) {
            const BenchSupport::BattleTally::Counts& counts = tally.counts();
            std::cout << "minute " << minute << ": resident " << resident << " MB, living "
                      << livingSoldiers(battle.game()) << ", persons "
                      << battle.game().getRegistry().getPersons().size() << ", soldiers "
                      << battle.game().getRegistry().getCharacters().size() << ", kills " << counts.kills
                      << ", captures " << counts.baseCaptures << ", calls " << counts.callsLaunched
                      << ", vehicles destroyed " << counts.vehiclesDestroyed << ", match results "
                      << counts.matchResults << ", wall " << std::chrono::duration<double>(Clock::now() - start).count()
                      << " s" << std::endl;
        }
    }

    const double growth = residentAtFirst > 0.0 ? residentAtLast / residentAtFirst - 1.0 : 0.0;
    const BenchSupport::LogProblems& problems = battle.logProblems();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    std::cout << "resident at minute " << FIRST_MEASURED_MINUTE << ": " << residentAtFirst << " MB, at minute "
              << minutes << ": " << residentAtLast << " MB, growth " << 100.0 * growth << " %" << std::endl;
    std::cout << "simulated seconds per wall second: " << std::setprecision(2) << 60.0 * minutes / wall << std::endl;
    std::cout << "CHECK lines: " << problems.checks << ", ERROR lines: " << problems.errors
              << ", halts: " << problems.halts << std::endl;
    for (const std::string& line : problems.first)
        std::cout << "  " << line << std::endl;
    const bool passed =
        growth <= ALLOWED_GROWTH && problems.checks == 0 && problems.errors == 0 && problems.halts == 0;
    std::cout << (passed ? "soak passed" : "soak FAILED") << std::endl;
    return passed ? 0 : 1;
}
