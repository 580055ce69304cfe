/*
 * Works out from a character's aim where an item he drops starts and how it moves, and puts the
 * item there.
 */
#include "items/DropPlacement.h"

#include "items/FreeItem.h"
#include "soldiers/Character.h"

DropPlacement getDropPlacement(const Character& character, const Ogre::Vector3& base) {
    const Ogre::Vector3& aim = character.getAimDirection();
    return DropPlacement{base + aim * 0.8f, aim * 0.005f};
}

DropPlacement getDropPlacementFrom(const Character& character, const FreeItem& item) {
    return getDropPlacement(character, item.getPosition());
}

DropPlacement getCharacterDropPoint(const Character& character) {
    return getDropPlacement(character, character.getPosition() + character.getUpDirection());
}

void placeDroppedItem(FreeItem& item, const Ogre::Vector3& position, const Ogre::Vector3& velocity) {
    // The position goes first: setPosition() stops the item, so a velocity given before it would
    // be lost.
    item.setPosition(position);
    item.setVelocity(velocity);
    item.randomizeSpin();
}
