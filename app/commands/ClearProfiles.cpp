/*
 * Stores its tokens on execution and prints its bare keyword as usage.
 */
#include "app/commands/ClearProfiles.h"

namespace Commands {

void ClearProfiles::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
}

void ClearProfiles::printUsage() {
    print(name);
}

}  // namespace Commands
