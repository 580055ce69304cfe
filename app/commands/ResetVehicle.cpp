/*
 * Stores the arguments it is given; the usage text describes three indexes, for the vehicle type,
 * the vehicle and the spawn point to warp to.
 */
#include "app/commands/ResetVehicle.h"

namespace Commands {

void ResetVehicle::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
}

void ResetVehicle::printUsage() {
    print(name + " type_index vehicle_index spawn_point_index");
    print("* type_index          vehicle specification index");
    print("* vehicle_index\t    vehicle index, of vehicles of certain type");
    print("* spawn_point_index   vehicle spawn point, of certain type, to warp to");
}

}  // namespace Commands
