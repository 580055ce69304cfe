#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Re-creates the metagame transport.
class ReinitComms : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
