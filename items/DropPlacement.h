#pragma once

#include <OgreVector.h>

class Character;
class FreeItem;

// Where an item a character puts down appears, and how it moves off.
struct DropPlacement {
    Ogre::Vector3 position;
    Ogre::Vector3 velocity;
};

// 0.8 along the character's aim from the base point, moving off at 0.005
// times the aim direction.
DropPlacement getDropPlacement(const Character& character, const Ogre::Vector3& base);
// The same from where the item lies.
DropPlacement getDropPlacementFrom(const Character& character, const FreeItem& item);
// The character's drop point: from his position raised by his up direction.
DropPlacement getCharacterDropPoint(const Character& character);
// Moves the item there with the velocity and a new random spin.
void placeDroppedItem(FreeItem& item, const Ogre::Vector3& position, const Ogre::Vector3& velocity);
