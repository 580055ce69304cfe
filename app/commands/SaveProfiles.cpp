/*
 * Keeps the arguments passed in and prints its name as usage.
 */
#include "app/commands/SaveProfiles.h"

namespace Commands {

void SaveProfiles::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
}

void SaveProfiles::printUsage() {
    print(name);
}

}  // namespace Commands
