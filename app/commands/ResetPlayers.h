#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Moves every player's soldier to a map position.
class ResetPlayers : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
