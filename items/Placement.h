#pragma once

#include "items/ItemKey.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

class Character;
class GameServices;

// Where an item container (a weapon rack or a stash) stands on the map or on
// a vehicle, and what it offers.
struct Placement {
    Placement();

    // A world position, or on a vehicle an offset in the vehicle's frame.
    Ogre::Vector3 position;
    Ogre::Quaternion orientation;
    // The item container kind: 1 weapon rack, 3 stash.
    int32_t kind;
    // The soldier group whose equipment the container offers; empty for the
    // group of the character who uses it.
    std::string soldierGroup;
};

// "armory" for a weapon rack, else "stash".
std::string containerName(const Placement& placement);
// Appends the item keys the placement's container offers to the character.
void listPlacementItems(const Placement& placement, Character* character, GameServices* game,
                        std::vector<ItemKey>& items);
