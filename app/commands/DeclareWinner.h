#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Ends the match with the given faction as winner.
class DeclareWinner : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
