/*
 * Reads a machine id from argument 1 and has the game control disconnect that client with an empty
 * message. A missing argument, a refused id or a missing control ends the command before anything
 * is kicked.
 */
#include "app/commands/Kick.h"

#include "app/commands/GameControl.h"

#include <cstdint>

namespace Commands {

void Kick::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control || arguments.size() < 2)
        return;
    int32_t machineId = 0;
    if (!readInt(1, "player id", 0, INT32_MAX, machineId))
        return;
    print("Kicking player " + std::to_string(machineId));
    control->kickClient(machineId, std::string());
}

void Kick::printUsage() {
    print(name + " id");
    print("* id  id of the player to kick");
}

}  // namespace Commands
