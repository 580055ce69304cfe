#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Sets the match's soldier limit.
class MaxSoldiers : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
