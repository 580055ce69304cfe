#include "app/commands/ResetPlayers.h"

#include "app/commands/GameControl.h"
#include "core/TextConverter.h"

#include <OgreStringConverter.h>

namespace Commands {

void ResetPlayers::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control || arguments.size() < 3)
        return;
    float x = TextConverter::parseReal(arguments[1]);
    float z = TextConverter::parseReal(arguments[2]);
    for (int32_t machineId : control->getUserCharacterMachines()) {
        Ogre::Vector3 position(x, 0.0f, z);
        position.y = control->getGroundHeightWithObject(position) + 1.0f;
        control->setUserCharacterPosition(machineId, position);
        print("player sent to " + Ogre::StringConverter::toString(position));
    }
}

void ResetPlayers::printUsage() {
    print(name + " x z");
    print("* x z     coordinates, in range of 0.0 - 1024.0");
}

}  // namespace Commands
