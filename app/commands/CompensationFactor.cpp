#include "app/commands/CompensationFactor.h"

namespace Commands {

void CompensationFactor::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
}

void CompensationFactor::printUsage() {
    print(name + " factor");
    print("* factor  How many bots will a faction have for each extra player on the enemy faction");
}

}  // namespace Commands
