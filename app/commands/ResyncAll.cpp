#include "app/commands/ResyncAll.h"

#include "app/commands/GameControl.h"

namespace Commands {

void ResyncAll::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (control)
        control->resyncAll();
}

void ResyncAll::printUsage() {
    print(name);
}

}  // namespace Commands
