#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Stops the network server (or client).
class StopServer : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
