/*
 * Tells whether a character's radio is cut off, by his faction's own comms switch first, then by
 * enemy jammers near his block.
 */
#include "game/Game.h"

#include "factions/Faction.h"
#include "soldiers/Character.h"
#include "world/BlockGrid.h"

bool Game::isRadioJammedFor(const Character* character) const {
    if (!character)
        return false;
    const Faction* faction = character->getFaction();
    if (faction && !faction->isCommsEnabled())
        return true;
    return blockGrid->hasEnemyRadioJammerNear(character->getWorldBlock(), character->getFactionId());
}
