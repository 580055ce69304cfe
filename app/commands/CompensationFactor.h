#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Sets the match's AI compensation per extra enemy player.
class CompensationFactor : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
