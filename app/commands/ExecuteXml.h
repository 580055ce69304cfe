#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Runs the metagame commands of an XML file.
class ExecuteXml : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
