/*
 * Reads x and z, both limited to the map size, and moves the soldier of each machine that has one
 * to that point. Both values are read before the loop, so a refused one moves nobody.
 */
#include "app/commands/ResetPlayers.h"

#include "app/commands/GameControl.h"

#include <OgreStringConverter.h>

namespace Commands {

void ResetPlayers::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control || arguments.size() < 3)
        return;
    // Off the map a soldier has no block and would be taken out of play.
    const float size = control->getMapSize();
    float x = 0.0f;
    float z = 0.0f;
    if (!readReal(1, "x", 0.0f, size, x) || !readReal(2, "z", 0.0f, size, z))
        return;
    for (int32_t machineId : control->getUserCharacterMachines()) {
        Ogre::Vector3 position(x, 0.0f, z);
        // The lookup gets the point with y at 0; the soldier is then placed one unit above the
        // height found.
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
