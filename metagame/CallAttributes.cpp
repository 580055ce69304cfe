/*
 * Describes a radio call request on an XML element.
 */
#include "metagame/CallAttributes.h"

#include "factions/CallRequest.h"
#include "game/facets/UsersFacet.h"
#include "items/CallSpec.h"
#include "metagame/ViewText.h"
#include "soldiers/Character.h"

#include <tinyxml.h>

void writeCallAttributes(const UsersFacet& users, TiXmlElement& element, const CallRequest& request) {
    const Character* requester = request.getRequester();
    int32_t machineId = -1;
    // Set again after a failed lookup, so the result never depends on what the lookup left in the
    // variable.
    if (!requester || !users.getCharacterMachineId(requester, &machineId))
        machineId = -1;
    // A request without a requester or call spec still gets its attributes, as -1 or empty text.
    element.SetAttribute("character_id", requester ? requester->getPersonId() : -1);
    element.SetAttribute("call_key", request.getCallSpec() ? request.getCallSpec()->key.c_str() : "");
    element.SetAttribute("faction_id", request.getFactionIndex());
    element.SetAttribute("id", request.getId());
    element.SetAttribute("target_position", metaVectorText(request.getPosition()).c_str());
    element.SetAttribute("player_id", machineId);
}
