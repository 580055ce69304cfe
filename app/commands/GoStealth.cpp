/*
 * Stores the arguments it is given; the usage line is the command name and a space.
 */
#include "app/commands/GoStealth.h"

namespace Commands {

void GoStealth::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
}

void GoStealth::printUsage() {
    print(name + " ");
}

}  // namespace Commands
