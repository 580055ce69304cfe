#include "app/commands/SaveProfiles.h"

#include "app/commands/GameControl.h"

namespace Commands {

void SaveProfiles::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control)
        return;
    print("Saving profiles");
    control->saveUserProfiles();
    print("Profiles saved");
}

void SaveProfiles::printUsage() {
    print(name);
}

}  // namespace Commands
