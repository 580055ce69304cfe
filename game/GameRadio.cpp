#include "game/Game.h"

#include "definitions/VehicleSpec.h"
#include "factions/Faction.h"
#include "items/Vehicle.h"
#include "soldiers/Character.h"
#include "world/BlockGrid.h"

bool Game::isRadioJammedFor(const Character* character) const {
    if (!character)
        return false;
    const Faction* faction = character->getFaction();
    if (faction && !faction->isCommsEnabled())
        return true;
    const int32_t factionId = character->getFactionId();
    std::vector<Vehicle*>& near = nearVehiclesScratch;
    near.clear();
    blockGrid->getVehiclesNearBlock(character->getWorldBlock(), near, 2.0f);
    for (const Vehicle* vehicle : near) {
        if (vehicle->getOwnerId() != factionId && !vehicle->isBroken() && !vehicle->isLocked() &&
            vehicle->getSpec() && vehicle->getSpec()->jams_enemy_radio)
            return true;
    }
    return false;
}
