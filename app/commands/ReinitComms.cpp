/*
 * Stores the arguments it is given; usage is the command name alone.
 */
#include "app/commands/ReinitComms.h"

namespace Commands {

void ReinitComms::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
}

void ReinitComms::printUsage() {
    print(name);
}

}  // namespace Commands
