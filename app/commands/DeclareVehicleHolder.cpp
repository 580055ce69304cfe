/*
 * Gives a vehicle to a faction once both ids have been read as numbers and found in the game. Each
 * failed step prints its reason and returns before anything changes.
 */
#include "app/commands/DeclareVehicleHolder.h"

#include "app/commands/DeclareWinner.h"
#include "app/commands/GameControl.h"

#include <cstdint>

namespace Commands {

void DeclareVehicleHolder::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control || arguments.size() < 3)
        return;
    int32_t vehicleId = 0;
    int32_t factionId = 0;
    // The bounds span the full integer range, so they exclude no id; whether it exists is decided
    // by the lookups below.
    if (!readInt(1, "vehicle id", INT32_MIN, INT32_MAX, vehicleId) ||
        !readInt(2, "faction id", INT32_MIN, INT32_MAX, factionId))
        return;
    if (!control->hasVehicle(vehicleId)) {
        print("Vehicle " + std::to_string(vehicleId) + " not found");
        return;
    }
    // The shared check also lets -1 through, besides the ids of existing factions.
    if (!isFactionId(*control, factionId)) {
        print("Faction " + std::to_string(factionId) + " not found");
        return;
    }
    print("Declaring vehicle " + std::to_string(vehicleId) + " owner " + std::to_string(factionId));
    control->setVehicleHolder(vehicleId, factionId);
}

void DeclareVehicleHolder::printUsage() {
    print(name + " vehicle_id faction_id");
    print("* vehicle_id   vehicle id");
    print("* faction_id   faction id, 0 = greens, 1 = greys");
}

}  // namespace Commands
