#include "app/commands/RestartServer.h"

#include "app/commands/GameControl.h"

namespace Commands {

void RestartServer::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control)
        return;
    print("Restarting server");
    MatchSettings settings = control->getMatchSettings();
    control->restartMatch(settings);
    print("Server restarted");
}

void RestartServer::printUsage() {
    print(name);
}

}  // namespace Commands
