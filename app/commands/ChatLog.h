#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Prints the recent chat lines.
class ChatLog : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
