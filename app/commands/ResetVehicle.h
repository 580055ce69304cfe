#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Kept for its usage text; it changes nothing.
class ResetVehicle : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
