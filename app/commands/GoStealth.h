#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Drops weapons and grenades beside every player.
class GoStealth : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
