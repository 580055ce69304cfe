/*
 * Keeps both pointers as given, replacing the previous pair without deleting it.
 */
#include "app/headless/GameInputHandler.h"

void GameInputHandler::setControlled(CharacterControl* control, Character* character) {
    mControl = control;
    mCharacter = character;
}
