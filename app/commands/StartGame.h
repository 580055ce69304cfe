#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Starts a new match with the given settings.
class StartGame : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
