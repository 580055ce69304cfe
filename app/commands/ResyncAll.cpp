/*
 * Keeps the arguments passed in; usage prints the name only.
 */
#include "app/commands/ResyncAll.h"

namespace Commands {

void ResyncAll::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
}

void ResyncAll::printUsage() {
    print(name);
}

}  // namespace Commands
