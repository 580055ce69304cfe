#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Shows a text to all players, or hands a "/" line to the metagame.
class Say : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
