#include "app/commands/DeclareVehicleHolder.h"

namespace Commands {

void DeclareVehicleHolder::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
}

void DeclareVehicleHolder::printUsage() {
    print(name + " vehicle_id faction_id");
    print("* vehicle_id   vehicle id");
    print("* faction_id   faction id, 0 = greens, 1 = greys");
}

}  // namespace Commands
