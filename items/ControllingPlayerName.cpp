/*
 * Finds a character's player name by asking the game for his machine's id and using that as an
 * index into the player records; a step that finds nothing ends in an empty string.
 */
#include "items/ControllingPlayerName.h"

#include "app/UserInitData.h"
#include "game/facets/GameServices.h"
#include "soldiers/Character.h"

std::string getControllingPlayerName(const Character* character) {
    const GameServices* game = character ? character->getGame() : nullptr;
    int32_t machineId = -1;
    if (!game || !game->getCharacterMachineId(character, &machineId))
        return std::string();
    const std::vector<UserInitData>& users = game->getUserInitData();
    if (machineId < 0 || size_t(machineId) >= users.size())
        return std::string();
    // A player record is one with a player id; AI soldiers have none.
    const UserInitData& record = users[size_t(machineId)];
    return record.platform_id != 0 ? record.name : std::string();
}
