/*
 * Carries out presentation commands: a handler reads the XML attributes over preset defaults and
 * passes the result to the game's Interaction, to the sound or camera objects, or to the
 * metagame's event switches. Chat and notify share one way of reading texts, chat and sounds one
 * check of the player's slot. The object a command acts on may be absent, so it is tested before
 * use and the command then has no effect on the game.
 */
#include "metagame/MetaGameCommandHandler.h"

#include "app/Application.h"
#include "app/headless/AuralManagerInterface.h"
#include "app/headless/CameraController.h"
#include "app/headless/VisualManagerInterface.h"
#include "core/XmlUtil.h"
#include "game/facets/GameServices.h"
#include "metagame/MetaGameEvent.h"
#include "metagame/MetaGameInterface.h"
#include "network/Interaction.h"
#include "world/ObjectRegistry.h"

#include <tinyxml.h>

#include <map>

// The commands with which the metagame speaks to the players and shapes what
// they see and hear: chat lines, notifications, the map view, the score
// display, the soundtrack and sounds, the camera, and its own event switches.

namespace {

const char* const NO_OVERLAY = "none.png";
const char* const CALL_REQUEST_SWITCH = "call_request";

// A text of the command: its key when one is given (the text is then
// ignored), with the replacement children, one per distinct key in key
// order, a later child replacing an earlier one's text.
struct CommandText {
    bool translate = false;
    std::string text;
    Interaction::Replacements replacements;
};

CommandText readCommandText(const TiXmlElement& command) {
    CommandText result;
    result.text = getAttribute(&command, "text");
    const std::string key = getAttribute(&command, "key");
    // Without a key the text is taken literally and replacement children are not read at all.
    if (key.empty())
        return result;
    result.translate = true;
    result.text = key;
    // The map gives both the order and the override: children b=1, a=2, b=3 come out as a=2, b=3.
    std::map<std::string, std::string> replacements;
    for (const TiXmlElement* child = command.FirstChildElement("replacement"); child;
         child = child->NextSiblingElement("replacement"))
        replacements[getAttribute(child, "key")] = getAttribute(child, "text");
    result.replacements.assign(replacements.begin(), replacements.end());
    return result;
}

// A player's machine id names one of the game's machine slots.
bool isMachineSlot(const UsersFacet& users, int32_t machineId) {
    // The bound is the size of the list, not whether a character stands in the slot: with four
    // slots, ids 0 to 3 pass even where the entry is null.
    return machineId >= 0 && size_t(machineId) < users.getUserCharacters().size();
}

}  // namespace

void MetaGameCommandHandler::handleChat(const TiXmlElement& command) {
    // These values are what the Interaction receives for attributes the command leaves out. A
    // missing player_id stays negative and so selects the general message below.
    int32_t factionId = -1;
    int32_t playerId = -1;
    Ogre::Vector3 position(-1.0f, 0.0f, 0.0f);
    float priority = 1.0f;
    readIntAttribute(&command, "faction_id", factionId);
    readIntAttribute(&command, "player_id", playerId);
    readVector3Attribute(&command, "position", position);
    readFloatAttribute(&command, "priority", priority);
    const CommandText text = readCommandText(command);

    Interaction* interaction = game->getRegistry().getInteraction();
    if (!text.text.empty() && interaction) {
        // A negative player id sends by faction, with priority and speaker. Otherwise the message
        // goes to that one player, and faction, priority and speaker are not used.
        if (playerId < 0) {
            int32_t speakerId = -1;
            readIntAttribute(&command, "said_as_character_id", speakerId);
            // The speaker is optional: without a valid id the message goes out with a null
            // speaker.
            Character* speaker = speakerId >= 0 ? game->getRegistry().findCharacterByPersonId(speakerId) : nullptr;
            interaction->showMessage(text.translate, text.text, factionId, position, priority, text.replacements,
                                     speaker, false);
        } else if (isMachineSlot(*game, playerId)) {
            // A machine the game has no slot for has no stream to send on.
            interaction->showMessageToPlayer(text.translate, text.text, playerId, position, text.replacements,
                                             false);
        }
    }
    // Logged whether or not anything was shown, so a chat line dropped for an empty text or an
    // unknown slot still appears here. For a translated message the logged text is the key.
    if (hasConsole()) {
        logCommand("command = chat");
        logCommand("  text " + text.text);
        logCommand("  faction_id " + std::to_string(factionId));
        logCommand("  player_id " + std::to_string(playerId));
    }
}

void MetaGameCommandHandler::handleNotify(const TiXmlElement& command) {
    const CommandText text = readCommandText(command);
    const std::string dictionary = getAttribute(&command, "dict");
    if (!text.text.empty() && game->getRegistry().getInteraction())
        game->getRegistry().getInteraction()->notify(text.translate, text.text, text.replacements, dictionary, false);
    if (hasConsole()) {
        logCommand("command = notify");
        logCommand("  text " + text.text);
    }
}

void MetaGameCommandHandler::handleUpdateMapView(const TiXmlElement& command) {
    // A missing or empty overlay name is replaced, so the Interaction is not handed an empty one.
    std::string overlay = getAttribute(&command, "overlay_texture");
    if (overlay.empty())
        overlay = NO_OVERLAY;
    if (game->getRegistry().getInteraction())
        game->getRegistry().getInteraction()->setMapViewOverlay(overlay, false);
}

void MetaGameCommandHandler::handleUpdateScoreDisplay(const TiXmlElement& command) {
    Interaction* interaction = game->getRegistry().getInteraction();
    if (!interaction)
        return;
    int32_t id = -1;
    readIntAttribute(&command, "id", id);
    const auto& entries = game->getScoreEntries();
    // An id within the entries updates that entry; any other id, or none, falls through to the
    // maximum text. With two entries, id 1 changes the second one, while id 2 leaves text and
    // color unread and sets only the maximum text.
    if (id >= 0 && size_t(id) < entries.size()) {
        // Works on a copy of the current entry, so a command with only a text keeps the colour and
        // one with only a color keeps the text. The change takes effect through setScoreEntry.
        std::pair<std::string, Ogre::ColourValue> entry = entries[size_t(id)];
        queryStringAttribute(&command, "text", entry.first);
        const std::string colour = getAttribute(&command, "color");
        if (!colour.empty())
            entry.second = parseColour(colour);
        interaction->setScoreEntry(id, entry, false);
        return;
    }
    // Starts from the present text, so a command without max_text sends the same value again.
    std::string maxText = game->getScoreMaxText();
    queryStringAttribute(&command, "max_text", maxText);
    interaction->setScoreMaxText(maxText, false);
}

void MetaGameCommandHandler::handleSetSoundtrack(const TiXmlElement& command) {
    bool enabled = true;
    queryBoolAttribute(&command, "enabled", enabled);
    std::string fileName = getAttribute(&command, "filename");
    // With a file name the switch travels along to the Interaction, even when enabled is false;
    // the server's own sound manager is not touched directly on this path.
    if (!fileName.empty()) {
        if (game->getRegistry().getInteraction())
            game->getRegistry().getInteraction()->setSoundtrack(sanitizeFileName(fileName), enabled, false);
        return;
    }
    // Without a file only the server's own soundtrack is switched; clients
    // are not told.
    if (Aural::ManagerInterface* aural = game->getAuralManager()) {
        // As enabled starts out true, a command with no attributes starts the default soundtrack.
        if (enabled)
            aural->playDefaultSoundtrack();
        else
            aural->stopSoundtrack();
    }
}

void MetaGameCommandHandler::handlePlaySound(const TiXmlElement& command) {
    std::string fileName = getAttribute(&command, "filename");
    if (!fileName.empty())
        fileName = sanitizeFileName(fileName);
    int32_t factionId = -1;
    int32_t playerId = -1;
    readIntAttribute(&command, "faction_id", factionId);
    readIntAttribute(&command, "player_id", playerId);
    // Negative ids mean every machine; others must name a machine slot.
    if (playerId >= 0 && !isMachineSlot(*game, playerId))
        return;
    if (game->getRegistry().getInteraction())
        game->getRegistry().getInteraction()->playSound(fileName, playerId, factionId, false);
}

void MetaGameCommandHandler::handleUpdateCamera(const TiXmlElement& command) {
    Visual::ManagerInterface* visual = game->getVisualManager();
    // One null check then covers both a missing visual manager and a missing camera.
    CameraController* camera = visual ? visual->cameraController() : nullptr;
    if (!camera)
        return;
    // Both reads share this variable, so its value is used only right after a read that succeeded;
    // otherwise look_at could act on the point given for position.
    Ogre::Vector3 point = Ogre::Vector3::ZERO;
    if (readVector3Attribute(&command, "position", point))
        camera->moveTo(point);
    if (readVector3Attribute(&command, "look_at", point))
        camera->lookAt(point);
    float value = 0.0f;
    if (readFloatAttribute(&command, "max_speed", value))
        camera->setMaxSpeed(value);
    if (readFloatAttribute(&command, "slowing_distance", value))
        camera->setSlowingDistance(value);
    // Reset comes last, after the other values of the same command have been handed to the camera.
    bool reset = false;
    queryBoolAttribute(&command, "reset", reset);
    if (reset)
        camera->reset();
}

void MetaGameCommandHandler::handleSetMetagameEvent(const TiXmlElement& command) {
    // A command that only names an event switches it on; switching off needs an explicit enabled
    // attribute.
    bool enabled = true;
    queryBoolAttribute(&command, "enabled", enabled);
    const std::string name = getAttribute(&command, "name");
    // Stays negative until a name matches, which is also what keeps the search below running.
    int32_t id = -1;
    if (name == CALL_REQUEST_SWITCH)
        id = META_EVENT_CALL;
    // The test of id skips the table when the special name has already matched, and ends the
    // search at the first hit.
    for (int32_t i = 0; i < META_EVENT_COUNT && id < 0; ++i) {
        if (name == META_EVENT_SWITCH_NAMES[i])
            id = i;
    }
    // An unknown or missing name changes no switch.
    if (id < 0)
        return;
    if (MetaGameInterface* metaGame = MetaGameInterface::of(game->application()))
        metaGame->setEventEnabled(id, enabled);
}
