#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Prints the general, overlay, base and player status.
class Status : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
