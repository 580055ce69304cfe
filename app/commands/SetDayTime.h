#pragma once

#include "app/commands/Command.h"

namespace Commands {

// Sets the day phase.
class SetDayTime : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
