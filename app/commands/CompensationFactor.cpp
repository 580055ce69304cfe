#include "app/commands/CompensationFactor.h"

#include "app/commands/GameControl.h"
#include "app/MatchSettings.h"

#include <OgreStringConverter.h>

namespace Commands {

void CompensationFactor::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control || arguments.size() < 2)
        return;
    // More bots per player than the whole soldier budget means nothing, and
    // the capacity arithmetic turns the product into an int.
    float factor = 0.0f;
    if (!readReal(1, "AI compensation factor", 0.0f, float(MatchSettings::MAX_SOLDIERS_LIMIT), factor))
        return;
    print("Setting AI compensation factor to " + Ogre::StringConverter::toString(factor));
    control->setAiCompensationFactor(factor);
}

void CompensationFactor::printUsage() {
    print(name + " factor");
    print("* factor  How many bots will a faction have for each extra player on the enemy faction");
}

}  // namespace Commands
