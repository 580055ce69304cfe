#include "game/Game.h"

#include "core/Log.h"

void Game::createInstance(int32_t instanceClass, int32_t index, const Ogre::Vector3&, const Ogre::Vector3&,
                          const Ogre::Quaternion&, int32_t, Person*, bool, const std::string&) {
    if (index == -1) {
        log("WARNING, creating instance of class " + std::to_string(instanceClass) + ", invalid type " +
            std::to_string(index));
        return;
    }
    // Creating the instances comes with the metagame's instance commands.
}
