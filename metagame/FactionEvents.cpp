/*
 * Builds an XML event for a change in a faction, base, vehicle or call and passes it to
 * sendElement. The senders return before building anything when their event is not enabled or
 * something they need is missing. Optional parts do not stop an event: an absent base or spotter
 * is written as id -1. The results for winning and losing put their details into a child element
 * that names the condition.
 */
#include "metagame/MetaGameInterface.h"

#include "definitions/VehicleSpec.h"
#include "factions/CallRequest.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "game/facets/GameServices.h"
#include "items/CallSpec.h"
#include "items/Vehicle.h"
#include "metagame/CallAttributes.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"

#include <tinyxml.h>

// What the factions and their bases tell the metagame.

void MetaGameInterface::sendCommsChangeEvent(const Faction* faction) {
    if (!faction || !isEventEnabled(META_EVENT_COMMS_CHANGE))
        return;
    TiXmlElement event("comms_change_event");
    event.SetAttribute("faction_id", faction->getIndex());
    event.SetAttribute("state", faction->isCommsEnabled() ? 1 : 0);
    sendElement(event);
}

void MetaGameInterface::sendAttackChangeEvent(const Faction* faction, const GovernArea* base) {
    if (!faction || !isEventEnabled(META_EVENT_ATTACK_CHANGE))
        return;
    TiXmlElement event("attack_change_event");
    event.SetAttribute("faction_id", faction->getIndex());
    // An id of -1 tells the metagame that the faction now has no base to attack.
    event.SetAttribute("base_id", base ? base->getId() : -1);
    sendElement(event);
}

void MetaGameInterface::sendMatchResultEvent() {
    GameServices* game = getGame();
    if (!game || !isEventEnabled(META_EVENT_MATCH_RESULT))
        return;
    TiXmlElement event("match_result");
    TiXmlElement condition("win_condition");
    condition.SetAttribute("type", "map_capture");
    const int32_t winner = game->getWinnerFactionId();
    condition.SetAttribute("faction_id", winner);
    // A negative winner, or one the registry does not know, leaves faction_name out while
    // faction_id is still written.
    if (const Faction* faction = winner >= 0 ? game->getRegistry().getFaction(winner) : nullptr)
        condition.SetAttribute("faction_name", faction->getSecondName());
    // TinyXML inserts a copy, so the condition must have all its attributes by now; later changes
    // to the local element would not reach the event.
    event.InsertEndChild(condition);
    sendElement(event);
}

void MetaGameInterface::sendBaseOwnerChangeEvent(const GovernArea* base, int32_t previousOwnerId) {
    if (!base || !isEventEnabled(META_EVENT_BASE_OWNER_CHANGE))
        return;
    const Faction* owner = getGame()->getRegistry().getFaction(base->getOwnerId());
    // Compares the block the base's present owner is attacking with the block of the base. It is
    // true only if that owner's attack target still points there when this runs, so the target
    // must not be cleared before the event is sent.
    const bool wasAttackTarget = owner && base->getWorldBlock() &&
                                 owner->getAttackTargetBlock() == base->getWorldBlock();
    TiXmlElement event("base_owner_change_event");
    event.SetAttribute("base_id", base->getId());
    event.SetAttribute("owner_id", base->getOwnerId());
    event.SetAttribute("previous_owner_id", previousOwnerId);
    event.SetAttribute("was_attack_target", wasAttackTarget ? 1 : 0);
    sendElement(event);
}

void MetaGameInterface::sendVehicleSpotEvent(const Vehicle* vehicle, const Person* spotter, int32_t factionId) {
    if (!vehicle || !isEventEnabled(META_EVENT_VEHICLE_SPOT))
        return;
    TiXmlElement event("vehicle_spot_event");
    event.SetAttribute("vehicle_id", vehicle->getId());
    event.SetAttribute("vehicle_key", vehicle->getSpec() ? vehicle->getSpec()->key : std::string());
    event.SetAttribute("owner_id", vehicle->getOwnerId());
    event.SetAttribute("character_id", spotter ? spotter->getId() : -1);
    // A spotter's own faction goes before the parameter, which counts only when the faction
    // spotted without a soldier.
    event.SetAttribute("faction_id", spotter ? spotter->getFactionId() : factionId);
    sendElement(event);
}

void MetaGameInterface::sendFactionLostEvent(int32_t factionId, bool timeExpired) {
    GameServices* game = getGame();
    if (!game || !isEventEnabled(META_EVENT_FACTION_LOST))
        return;
    TiXmlElement event("faction_lost");
    TiXmlElement condition("lose_condition");
    condition.SetAttribute("type", timeExpired ? "time_expired" : "map_capture");
    condition.SetAttribute("faction_id", factionId);
    if (const Faction* faction = factionId >= 0 ? game->getRegistry().getFaction(factionId) : nullptr)
        condition.SetAttribute("faction_name", faction->getSecondName());
    event.InsertEndChild(condition);
    sendElement(event);
}

void MetaGameInterface::sendCallEvent(const CallRequest* request, int32_t phase) {
    GameServices* game = getGame();
    const CallSpec* spec = request ? request->getCallSpec() : nullptr;
    // Only calls whose spec asks for it are reported; the spec is tested first because a null
    // request gives a null spec.
    if (!spec || !spec->notifyMetagame || !game || !isEventEnabled(META_EVENT_CALL))
        return;
    static const char* const PHASES[] = {"queue", "acknowledge", "launch", "end"};
    TiXmlElement event("call_event");
    writeCallAttributes(*game, event, *request);
    // The phase is an index into the names: 2 gives "launch", while 4 or -1 lies outside the table
    // and gives "other". New names must keep this order and widen the range test.
    event.SetAttribute("phase", phase >= 0 && phase <= 3 ? PHASES[phase] : "other");
    sendElement(event);
}
