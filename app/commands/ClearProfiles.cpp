#include "app/commands/ClearProfiles.h"

#include "app/commands/GameControl.h"

namespace Commands {

void ClearProfiles::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control)
        return;
    print("Clearing profiles");
    control->clearUserProfiles();
    print("Profiles cleared");
}

void ClearProfiles::printUsage() {
    print(name);
}

}  // namespace Commands
