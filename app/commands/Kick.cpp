#include "app/commands/Kick.h"

namespace Commands {

void Kick::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
}

void Kick::printUsage() {
    print(name + " id");
    print("* id  id of the player to kick");
}

}  // namespace Commands
