#include "app/commands/Status.h"

namespace Commands {

void Status::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
}

void Status::printUsage() {
    print(name);
}

}  // namespace Commands
