#include "app/commands/MaxSoldiers.h"

#include "app/MatchSettings.h"
#include "app/commands/GameControl.h"
#include "core/TextConverter.h"

namespace Commands {

void MaxSoldiers::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control || arguments.size() < 2)
        return;
    int32_t count = TextConverter::parseInt(arguments[1]);
    if (count < 0 || count > MatchSettings::MAX_SOLDIERS_LIMIT) {
        print("Refusing max soldier count " + std::to_string(count) + ", allowed 0 to " +
              std::to_string(MatchSettings::MAX_SOLDIERS_LIMIT));
        return;
    }
    print("Setting max soldier count to " + std::to_string(count));
    control->setMaxSoldiers(count);
}

void MaxSoldiers::printUsage() {
    print(name + " count");
    print("* count  maximum count of soldiers (bots) in the game");
}

}  // namespace Commands
