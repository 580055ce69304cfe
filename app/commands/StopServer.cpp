/*
 * Stores the arguments it is given; its usage is just the name.
 */
#include "app/commands/StopServer.h"

namespace Commands {

void StopServer::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
}

void StopServer::printUsage() {
    print(name);
}

}  // namespace Commands
