#include "app/commands/ResetPlayers.h"

namespace Commands {

void ResetPlayers::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
}

void ResetPlayers::printUsage() {
    print(name + " x z");
    print("* x z     coordinates, in range of 0.0 - 1024.0");
}

}  // namespace Commands
