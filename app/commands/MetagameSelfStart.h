#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Starts a metagame script; registered as metagame_selfstart and start_script.
class MetagameSelfStart : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
