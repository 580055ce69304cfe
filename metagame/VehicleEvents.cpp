/*
 * Reports vehicle spawns, holder changes and destruction as flat XML events, with attributes and
 * no children. Each sender stops on a null vehicle or a disabled event type and otherwise passes
 * one element to sendElement. The data comes from the vehicle itself, so the game is not needed
 * here.
 */
#include "metagame/MetaGameInterface.h"

#include "definitions/VehicleSpec.h"
#include "items/Vehicle.h"
#include "metagame/ViewText.h"
#include "soldiers/Person.h"

#include <tinyxml.h>

// What the metagame hears of vehicles coming, changing hands and breaking.

namespace {

// A vehicle without a definition yields an empty key, so the attribute is still written.
std::string eventVehicleKey(const Vehicle& vehicle) { return vehicle.getSpec() ? vehicle.getSpec()->key : std::string(); }

}  // namespace

void MetaGameInterface::sendVehicleSpawnEvent(const Vehicle* vehicle) {
    if (!vehicle || !isEventEnabled(META_EVENT_VEHICLE_SPAWN))
        return;
    TiXmlElement event("vehicle_spawn_event");
    event.SetAttribute("vehicle_id", vehicle->getId());
    event.SetAttribute("vehicle_key", eventVehicleKey(*vehicle));
    event.SetAttribute("owner_id", vehicle->getOwnerId());
    sendElement(event);
}

// Carries the holder and the owner side by side, as the two can differ.
void MetaGameInterface::sendVehicleHolderChangeEvent(const Vehicle* vehicle) {
    if (!vehicle || !isEventEnabled(META_EVENT_VEHICLE_HOLDER_CHANGE))
        return;
    TiXmlElement event("vehicle_holder_change_event");
    event.SetAttribute("vehicle_id", vehicle->getId());
    event.SetAttribute("holder_id", vehicle->getHolderId());
    event.SetAttribute("owner_id", vehicle->getOwnerId());
    sendElement(event);
}

void MetaGameInterface::sendVehicleDestroyedEvent(const Vehicle* vehicle, const Person* attacker) {
    if (!vehicle || !isEventEnabled(META_EVENT_VEHICLE_DESTROY))
        return;
    TiXmlElement event("vehicle_destroyed_event");
    event.SetAttribute("vehicle_id", vehicle->getId());
    // Without an attacker both the character and the faction are told as -1, and the event is sent
    // all the same.
    event.SetAttribute("character_id", attacker ? attacker->getId() : -1);
    event.SetAttribute("faction_id", attacker ? attacker->getFactionId() : -1);
    event.SetAttribute("vehicle_key", eventVehicleKey(*vehicle));
    event.SetAttribute("position", metaVectorText(vehicle->getPosition()).c_str());
    event.SetAttribute("owner_id", vehicle->getOwnerId());
    sendElement(event);
}
