#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Saves the profiles of the players in the game.
class SaveProfiles : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
