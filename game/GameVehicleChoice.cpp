#include "game/Game.h"

// The soldier AI's choice of vehicles and of where to take them. Until the
// AI judges vehicles, no vehicle is offered, none is worth manning, no other
// base is picked and spawn positions fall back.

Vehicle* Game::chooseVehicleFor(int32_t, WorldBlock*, int32_t, const Ogre::Vector3&, const Ogre::Vector3&, bool, bool,
                                int32_t, bool) {
    return nullptr;
}

bool Game::evaluateGunnerVehicle(Person*, const Ogre::Vector3&, WorldBlock*, Vehicle*, bool, VehicleTask*) {
    return false;
}

Vehicle* Game::findVehicleForPerson(Person*, const Ogre::Vector3&, WorldBlock*, bool, bool, VehicleTask*) {
    return nullptr;
}

WorldBlock* Game::pickOtherOwnBaseBlock(int32_t, GovernArea*) {
    return nullptr;
}

Ogre::Vector3 Game::getVehicleSpawnPosition(GovernArea*, int32_t, const Ogre::Vector3& fallback) {
    return fallback;
}
