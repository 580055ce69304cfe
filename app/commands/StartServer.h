#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Starts the network server.
class StartServer : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
