#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Restarts the match with the current match settings.
class RestartServer : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
