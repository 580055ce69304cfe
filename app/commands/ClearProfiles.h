#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Deletes the stored player profiles.
class ClearProfiles : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
