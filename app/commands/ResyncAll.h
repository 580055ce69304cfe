#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Sends a complete world sync to all clients.
class ResyncAll : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
