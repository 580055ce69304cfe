#include "app/commands/CompensationFactor.h"

#include "app/commands/GameControl.h"
#include "core/TextConverter.h"

#include <OgreStringConverter.h>

namespace Commands {

void CompensationFactor::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control || arguments.size() < 2)
        return;
    float factor = TextConverter::parseReal(arguments[1]);
    print("Setting AI compensation factor to " + Ogre::StringConverter::toString(factor));
    control->setAiCompensationFactor(factor);
}

void CompensationFactor::printUsage() {
    print(name + " factor");
    print("* factor  How many bots will a faction have for each extra player on the enemy faction");
}

}  // namespace Commands
