#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Loads another map, restarting a running server around it.
class ChangeMap : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
