#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Disconnects a client by machine id.
class Kick : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
