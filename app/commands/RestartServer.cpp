/*
 * Stores the arguments it is given and prints its name as usage.
 */
#include "app/commands/RestartServer.h"

namespace Commands {

void RestartServer::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
}

void RestartServer::printUsage() {
    print(name);
}

}  // namespace Commands
