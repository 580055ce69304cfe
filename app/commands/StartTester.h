#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Tests whether a server can be reached.
class StartTester : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
