#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Lists the connected players with machine id and faction.
class PlayerList : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
