#include "app/commands/DeclareWinner.h"

namespace Commands {

void DeclareWinner::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
}

void DeclareWinner::printUsage() {
    print(name + " id");
    print("* id  faction id, 0 = greens, 1 = greys");
}

}  // namespace Commands
