#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Gives a vehicle to a faction.
class DeclareVehicleHolder : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
