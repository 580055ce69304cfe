#pragma once

#include "app/commands/Command.h"

#include <map>
#include <string>
#include <vector>

namespace Commands {

// Lists the commands and aliases, or prints one command's usage.
class Help : public Command {
public:
    Help(const std::vector<Command*>& commandList, const std::map<std::string, std::string>& aliases);

    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;

private:
    const std::vector<Command*>& commandList;
    std::map<std::string, std::string> aliases;
};

}  // namespace Commands
