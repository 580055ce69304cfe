/*
 * Reads a count from argument 1 and passes it to the game control. The count must lie between 0
 * and MatchSettings::MAX_SOLDIERS_LIMIT; when it is missing or refused, the current limit stays as
 * it is.
 */
#include "app/commands/MaxSoldiers.h"

#include "app/MatchSettings.h"
#include "app/commands/GameControl.h"

namespace Commands {

void MaxSoldiers::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control || arguments.size() < 2)
        return;
    int32_t count = 0;
    if (!readInt(1, "max soldier count", 0, MatchSettings::MAX_SOLDIERS_LIMIT, count))
        return;
    print("Setting max soldier count to " + std::to_string(count));
    control->setMaxSoldiers(count);
}

void MaxSoldiers::printUsage() {
    print(name + " count");
    print("* count  maximum count of soldiers (bots) in the game");
}

}  // namespace Commands
