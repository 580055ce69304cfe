#pragma once

#include "app/commands/Command.h"

class Application;

namespace Commands {

// Starts the network server.
class StartServer : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

// A server skips the NAT helper when the command line says so, else when it
// stays out of the server list.
bool skipsNatServer(const Application* application, bool registerInServerList);

}  // namespace Commands
