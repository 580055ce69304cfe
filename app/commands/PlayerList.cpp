#include "app/commands/PlayerList.h"

namespace Commands {

void PlayerList::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
}

void PlayerList::printUsage() {
    print(name);
}

}  // namespace Commands
