#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Ends the program.
class Exit : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
