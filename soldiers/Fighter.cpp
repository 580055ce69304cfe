/*
 * Sets up the character before building the state tree, whose constructors read its specification.
 */
#include "soldiers/Fighter.h"

#include "soldiers/FighterStatesRoot.h"

void Fighter::init(const std::string& name, GameServices* game, int32_t modelIndex, int32_t soldierGroupId) {
    Character::init(name, game, modelIndex, soldierGroupId);
    setStateTree(new FighterStates::Root(this));
}
