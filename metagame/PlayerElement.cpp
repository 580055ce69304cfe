/*
 * Fills an XML element with what the game knows of one player, and looks up the user record such a
 * call needs. A machine id is the index into both the user records and the user characters, so the
 * two lists have to be checked separately.
 */
#include "metagame/PlayerElement.h"

#include "app/TextHash.h"
#include "app/UserInitData.h"
#include "game/facets/GameServices.h"
#include "metagame/ViewText.h"
#include "soldiers/Character.h"

#include <tinyxml.h>

void writePlayerElement(TiXmlElement& element, GameServices& game, const UserInitData& user, int32_t machineId) {
    element.SetAttribute("name", user.name.c_str());
    element.SetAttribute("player_id", machineId);
    element.SetAttribute("faction_id", user.faction_id);
    element.SetAttribute("profile_hash", ("ID" + hashText(user.name)).c_str());
    // The player record's sid is the low half of its platform id, as the
    // profile writes it.
    element.SetAttribute("sid", ("ID" + std::to_string(uint32_t(user.platform_id & 0xFFFFFFFFu))).c_str());
    element.SetAttribute("color", metaColourText(game.getChatColour(machineId, true)).c_str());
    if (game.isServer()) {
        std::string address;
        int32_t port = 0;
        game.getPeerAddress(machineId, address, port);
        element.SetAttribute("ip", address.c_str());
        element.SetAttribute("port", port);
    }
    // The character attributes are left out when the id lies outside the list or its slot is null,
    // so a reader of the element must cope without them.
    const std::vector<Character*>& characters = game.getUserCharacters();
    const Character* character =
        machineId >= 0 && size_t(machineId) < characters.size() ? characters[size_t(machineId)] : nullptr;
    if (character) {
        element.SetAttribute("character_id", character->getPersonId());
        element.SetAttribute("aim_target", metaVectorText(character->getAimTarget()).c_str());
    }
}

const UserInitData* findUserSlot(const UsersFacet& users, int32_t machineId) {
    const std::vector<UserInitData>& records = users.getUserInitData();
    // The two lists may differ in length: with four records and three characters, id 3 has a
    // record but still gives none. The result points into the records list and is no copy.
    if (machineId < 0 || size_t(machineId) >= records.size() || size_t(machineId) >= users.getUserCharacters().size())
        return nullptr;
    return &records[size_t(machineId)];
}
