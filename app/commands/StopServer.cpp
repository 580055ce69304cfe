#include "app/commands/StopServer.h"

#include "app/commands/GameControl.h"
#include "core/Log.h"

namespace Commands {

void StopServer::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control)
        return;
    if (!control->isOnline()) {
        print(name + " cancelled, server not active");
        return;
    }
    print("Stopping server");
    log("stop_server");
    control->stopOnline();
    print("Server stopped");
}

void StopServer::printUsage() {
    print(name);
}

}  // namespace Commands
