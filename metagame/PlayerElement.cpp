#include "metagame/PlayerElement.h"

#include "app/TextHash.h"
#include "app/UserInitData.h"
#include "game/Game.h"
#include "soldiers/Character.h"

#include <OgreStringConverter.h>
#include <tinyxml.h>

namespace {

std::string realText(float value) { return Ogre::StringConverter::toString(value); }

std::string colourText(const Ogre::ColourValue& colour) {
    return realText(colour.r) + " " + realText(colour.g) + " " + realText(colour.b) + " " + realText(colour.a);
}

std::string vectorText(const Ogre::Vector3& vector) {
    return realText(vector.x) + " " + realText(vector.y) + " " + realText(vector.z);
}

}  // namespace

void writePlayerElement(TiXmlElement& element, Game& game, const UserInitData& user, int32_t machineId) {
    element.SetAttribute("name", user.name.c_str());
    element.SetAttribute("player_id", machineId);
    element.SetAttribute("faction_id", user.faction_id);
    element.SetAttribute("profile_hash", ("ID" + hashText(user.name)).c_str());
    element.SetAttribute("sid", ("ID" + std::to_string(user.platform_id)).c_str());
    element.SetAttribute("color", colourText(game.getChatColour(machineId, true)).c_str());
    if (game.isServer()) {
        std::string address;
        int32_t port = 0;
        game.getPeerAddress(machineId, address, port);
        element.SetAttribute("ip", address.c_str());
        element.SetAttribute("port", port);
    }
    const std::vector<Character*>& characters = game.getUserCharacters();
    const Character* character =
        machineId >= 0 && size_t(machineId) < characters.size() ? characters[size_t(machineId)] : nullptr;
    if (character) {
        element.SetAttribute("character_id", character->getPersonId());
        element.SetAttribute("aim_target", vectorText(character->getAimTarget()).c_str());
    }
}
