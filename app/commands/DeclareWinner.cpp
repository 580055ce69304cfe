/*
 * Ends the match by reporting the outcome faction by faction: the losers first, then the winner.
 * It also holds the faction id check that the vehicle holder command uses.
 */
#include "app/commands/DeclareWinner.h"

#include "app/commands/GameControl.h"

#include <cstdint>

namespace Commands {

namespace {
const int32_t LAST_BASE_LOST = 0;
const int32_t MAP_CONQUERED = 0;
}  // namespace

// With two factions -1, 0 and 1 pass, and 2 is refused.
bool isFactionId(const GameControl& control, int32_t factionId) {
    return factionId >= -1 && factionId < control.getFactionCount();
}

void DeclareWinner::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control || arguments.size() < 2)
        return;
    int32_t winner = 0;
    if (!readInt(1, "faction id", INT32_MIN, INT32_MAX, winner))
        return;
    // An unknown id would report every faction as lost.
    if (!isFactionId(*control, winner)) {
        print("Faction " + std::to_string(winner) + " not found");
        return;
    }
    print("Declaring winner " + std::to_string(winner));
    int32_t factionCount = control->getFactionCount();
    // For a winner of -1 the loop skips no faction, so each one is reported as lost.
    for (int32_t faction = 0; faction < factionCount; ++faction)
        if (faction != winner)
            control->factionLost(faction, LAST_BASE_LOST);
    control->factionWon(winner, MAP_CONQUERED);
}

void DeclareWinner::printUsage() {
    print(name + " id");
    print("* id  faction id, 0 = greens, 1 = greys");
}

}  // namespace Commands
