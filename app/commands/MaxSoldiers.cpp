#include "app/commands/MaxSoldiers.h"

namespace Commands {

void MaxSoldiers::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
}

void MaxSoldiers::printUsage() {
    print(name + " count");
    print("* count  maximum count of soldiers (bots) in the game");
}

}  // namespace Commands
