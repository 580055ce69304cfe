/*
 * Applies metagame commands to the factions, the world situation and the bases of the running
 * game. A handler reads its attributes over starting values, so one that is left out keeps a
 * default or the present setting. Ids are then looked up in the registry, and a command that names
 * something unknown there is skipped wholly or in part. Changes are either written straight into
 * the game objects or handed to the registry's Interaction, which may be absent and is tested
 * before use.
 */
#include "metagame/MetaGameCommandHandler.h"

#include "ai/AiSystem.h"
#include "config/ResourceChanges.h"
#include "config/SoldierGroup.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "factions/CommanderAi.h"
#include "factions/Faction.h"
#include "factions/FactionController.h"
#include "factions/GovernArea.h"
#include "factions/WorldSituation.h"
#include "game/facets/GameServices.h"
#include "network/Interaction.h"
#include "world/ObjectRegistry.h"
#include "world/World.h"
#include "world/BlockGrid.h"

#include <OgreStringConverter.h>

#include <tinyxml.h>

#include <cctype>

// The commands with which the metagame steers the factions: their
// commanders, soldier groups and resources, comms, spawning, markers,
// spotting and bases, and the overview of the war around the battle.

namespace {

// A region or visual made without a texture rectangle shows the whole
// texture.
const Ogre::Vector4 WHOLE_TEXTURE(0.0f, 0.0f, 1.0f, 1.0f);

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts matter: std::tolower is undefined for a negative char, which a byte above 127
        // can be.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// A base id is the position in the registry's list of govern areas. An id outside the list, such
// as the -1 the handlers start from, gives null, and so may a slot inside it, so callers must test
// the result.
GovernArea* baseAt(const ObjectRegistry& registry, int32_t id) {
    const std::vector<GovernArea*>& bases = registry.getGovernAreas();
    return id >= 0 && size_t(id) < bases.size() ? bases[size_t(id)] : nullptr;
}

// The ground under the point; a game without terrain has its ground at 0.
float groundHeight(const BlockGrid& grid, const Ogre::Vector3& position) {
    return grid.getWorld() ? grid.getGroundHeightWithObject(position, nullptr, nullptr) : 0.0f;
}

// The group that faction_id and soldier_group_name name, with its faction
// and id; none for an unknown faction or group.
SoldierGroup* findNamedGroup(const ObjectRegistry& registry, const TiXmlElement& command, Faction*& faction,
                             int32_t& groupId) {
    int32_t factionId = -1;
    readIntAttribute(&command, "faction_id", factionId);
    faction = registry.getFaction(factionId);
    if (!faction)
        return nullptr;
    std::string name = "default";
    // Without the attribute the name stays "default", so a command that gives only the faction
    // addresses the group of that name.
    queryStringAttribute(&command, "soldier_group_name", name);
    groupId = faction->findSoldierGroupId(name);
    // When a group is returned, faction is not null and groupId is its valid id. On null neither
    // may be relied on: faction can be set although the group was not found.
    return groupId >= 0 ? faction->getSoldierGroup(groupId) : nullptr;
}

// Adds an entry with default values for an id not seen before, so regions and visuals may name a
// faction that no command has described yet. Region occupants keep the address of the entry, so
// entries must stay in place while a region refers to them.
WorldSituationFaction& findOrAddFaction(WorldSituation& situation, int32_t id) {
    return situation.getFactions()[id];
}

// Reads the part regions and visuals have in common. The present values are the defaults, so a
// command can move a shape without repeating its size or texture rectangle.
void readShape(const TiXmlElement& element, WorldSituationShape& shape) {
    readVector2Attribute(&element, "position", shape.position);
    readVector2Attribute(&element, "size", shape.size);
    readVector4Attribute(&element, "texture_rect", shape.textureRect);
}

}  // namespace

// Looks the key up without regard to case and returns the position of the first base that matches,
// the same kind of id that baseAt takes. A missing or unknown key gives defaultId, for which
// callers pass the numeric id they have read. With id 3 and a key that matches the base at
// position 5 the result is 5; with a key that matches nothing it stays 3.
int32_t MetaGameCommandHandler::findBaseByIdOrKey(const TiXmlElement& element, const std::string& attributeName,
                                                  const ObjectRegistry& registry, int32_t defaultId) {
    const std::string key = getAttribute(&element, attributeName);
    if (key.empty())
        return defaultId;
    const std::vector<GovernArea*>& bases = registry.getGovernAreas();
    for (size_t i = 0; i < bases.size(); ++i) {
        if (bases[i] && equalsIgnoringCase(bases[i]->getKey(), key))
            return int32_t(i);
    }
    return defaultId;
}

void MetaGameCommandHandler::handleCommanderAi(const TiXmlElement& command) {
    const int32_t factionId = readFactionAttribute(command, 0);
    Faction* faction = game->getRegistry().getFaction(factionId);
    if (!faction) {
        log("WARNING, " + std::to_string(factionId) + " is not a valid faction, skipping commander_ai command");
        return;
    }
    // This is a reference to the faction's own settings: the reads below change them at once, and
    // an attribute that is left out keeps its value.
    CommanderSettings& settings = faction->getCommanderSettings();
    readFloatAttribute(&command, "base_defense", settings.base_defense);
    readFloatAttribute(&command, "border_defense", settings.border_defense);
    queryBoolAttribute(&command, "active", settings.ai_active);

    // With neither a target id nor a key this stays -1, baseAt gives null and the commander keeps
    // the target it had.
    int32_t baseId = -1;
    readIntAttribute(&command, "attack_target_base_id", baseId);
    baseId = findBaseByIdOrKey(command, "attack_target_base_key", game->getRegistry(), baseId);
    if (GovernArea* base = baseAt(game->getRegistry(), baseId)) {
        AiSystem* ai = game->getRegistry().getAiSystem();
        // The list of commanders can be shorter than the list of factions and can hold empty
        // slots, so both are tested before the target is set.
        if (ai && size_t(factionId) < ai->getCommanderAis().size())
            if (CommanderAi* commander = ai->getCommanderAi(factionId))
                commander->setPreferredTarget(base);
    }

    readIntAttribute(&command, "attack_start_spread", settings.attack_start_spread);
    readIntAttribute(&command, "attack_target_spread", settings.attack_target_spread);
    readIntAttribute(&command, "minimum_squad_size_to_send_to_side_base_attack",
                     settings.minimum_squad_size_to_send_to_side_base_attack);
    readFloatAttribute(&command, "side_base_attack_probability", settings.side_base_attack_probability);

    // This value belongs to the game and not to the faction, so a command for one faction changes
    // it for the whole game. It is read back first so that a command without the attribute stores
    // the same value again.
    float radioReports = game->getCommanderRadioReports();
    readFloatAttribute(&command, "commander_radio_reports", radioReports);
    game->setCommanderRadioReports(radioReports);

    queryBoolAttribute(&command, "distribute_defense", settings.distribute_defense);
    readFloatAttribute(&command, "attack_break_time", settings.attack_break_time);
    readFloatAttribute(&command, "start_attack_break_time", settings.start_attack_break_time);
    readIntAttribute(&command, "reduce_border_soldier_count_for_attack_boost",
                     settings.reduce_border_soldier_count_for_attack_boost);
    readFloatAttribute(&command, "reduce_defense_for_final_attack", settings.reduce_defense_for_final_attack);

    // The settings are turned into text only when there is a console to show them. They are
    // printed after the reads, so the values shown are the ones now in force.
    if (hasConsole()) {
        using Ogre::StringConverter;
        logCommand("command = commander_ai");
        logCommand("  faction " + std::to_string(faction->getIndex()));
        logCommand("  base_defense " + StringConverter::toString(settings.base_defense));
        logCommand("  border_defense " + StringConverter::toString(settings.border_defense));
        logCommand("  active " + StringConverter::toString(settings.ai_active));
        logCommand("  attack_break_time " + StringConverter::toString(settings.attack_break_time));
        logCommand("  start_attack_break_time " + StringConverter::toString(settings.start_attack_break_time));
        logCommand("  reduce_border_soldier_count_for_attack_boost " +
                   std::to_string(settings.reduce_border_soldier_count_for_attack_boost));
        logCommand("  reduce_defense_for_final_attack " +
                   StringConverter::toString(settings.reduce_defense_for_final_attack));
    }
}

void MetaGameCommandHandler::handleFactionResources(const TiXmlElement& command) {
    Faction* faction = nullptr;
    int32_t groupId = -1;
    if (SoldierGroup* group = findNamedGroup(game->getRegistry(), command, faction, groupId)) {
        // The command element itself carries the resource changes. They are applied before the
        // resources are sent, so that what goes out is the new state of the group.
        applyResourceChanges(game->getContent(), group, &command);
        if (game->getRegistry().getInteraction())
            game->getRegistry().getInteraction()->sendFactionResources(faction->getIndex(), groupId, -1, false);
    }
    logCommand("command = faction_resources");
}

void MetaGameCommandHandler::handleFaction(const TiXmlElement& command) {
    Faction* faction = nullptr;
    int32_t groupId = -1;
    if (SoldierGroup* group = findNamedGroup(game->getRegistry(), command, faction, groupId)) {
        float score = group->getSpawnScore();
        readFloatAttribute(&command, "spawn_score", score);
        group->setSpawnScore(score);
        // This follows the storing of the new score, so that the faction's accumulated weights are
        // worked out with it.
        faction->accumulateSoldierGroupWeights();
    }
    logCommand("command = faction");
}

// A command without attributes switches comms on for faction 0 and reports it.
void MetaGameCommandHandler::handleSetComms(const TiXmlElement& command) {
    logCommand("command = set_comms");
    int32_t factionId = 0;
    bool enabled = true;
    bool report = true;
    readIntAttribute(&command, "faction_id", factionId);
    queryBoolAttribute(&command, "enabled", enabled);
    queryBoolAttribute(&command, "report", report);
    // The event carries the faction in one byte: an id the game does not
    // have could name another faction on the clients.
    if (!game->getRegistry().getFaction(factionId) || !game->getRegistry().getInteraction())
        return;
    game->getRegistry().getInteraction()->setComms(factionId, enabled, report, false);
}

void MetaGameCommandHandler::handleSetSoldierSpawn(const TiXmlElement& command) {
    logCommand("command = set_soldier_spawn");
    int32_t factionId = 0;
    bool enabled = true;
    readIntAttribute(&command, "faction_id", factionId);
    queryBoolAttribute(&command, "enabled", enabled);
    // The switch is set directly on the faction without going through Interaction. An unknown
    // faction is ignored.
    if (Faction* faction = game->getRegistry().getFaction(factionId))
        faction->setSoldierSpawnability(enabled);
}

// Merges the command into the present situation: entries it does not mention stay as they are.
// Factions are handled first, because visuals further down may copy a colour that the same command
// has just set. The result is sent once, after all three passes.
void MetaGameCommandHandler::handleSetWorldSituation(const TiXmlElement& command) {
    WorldSituation* situation = game->getRegistry().getWorldSituation();
    if (!situation)
        return;
    for (const TiXmlElement* child = command.FirstChildElement("faction"); child;
         child = child->NextSiblingElement("faction")) {
        int32_t id = 0;
        readIntAttribute(child, "id", id);
        WorldSituationFaction& entry = findOrAddFaction(*situation, id);
        entry.name = getAttribute(child, "name");
        const std::string colour = getAttribute(child, "color");
        // Without a colour the entry keeps the one it has.
        if (!colour.empty())
            entry.colour = parseColour(colour);
    }
    for (const TiXmlElement* child = command.FirstChildElement("region"); child;
         child = child->NextSiblingElement("region")) {
        int32_t id = 0;
        readIntAttribute(child, "id", id);
        auto found = situation->getRegions().find(id);
        if (found == situation->getRegions().end()) {
            found = situation->getRegions().emplace(id, WorldSituationRegion()).first;
            // Set only when the region is new, and before readShape, so that a given rectangle
            // replaces it and a later update without one keeps the region's own.
            found->second.textureRect = WHOLE_TEXTURE;
        }
        WorldSituationRegion& region = found->second;
        queryStringAttribute(child, "name", region.name);
        readShape(*child, region);
        // The owner is cleared before the occupants are looked at, so this also happens for a
        // region whose occupants stay the same.
        region.owner = nullptr;
        // A region sent without occupants keeps its old list; one sent with them has the list
        // replaced as a whole.
        if (!child->FirstChildElement("occupant"))
            continue;
        // The value is read from the region and not from the occupant, so the occupants of one
        // region share it: two occupants under a value of 0.5 get 0.5 each.
        float value = 1.0f;
        readFloatAttribute(child, "value", value);
        region.occupants.clear();
        for (const TiXmlElement* occupant = child->FirstChildElement("occupant"); occupant;
             occupant = occupant->NextSiblingElement("occupant")) {
            int32_t factionId = 0;
            readIntAttribute(occupant, "id", factionId);
            region.occupants.push_back({&findOrAddFaction(*situation, factionId), value});
        }
    }
    for (const TiXmlElement* child = command.FirstChildElement("visual"); child;
         child = child->NextSiblingElement("visual")) {
        int32_t id = 0;
        int32_t layerId = 0;
        bool enabled = true;
        readIntAttribute(child, "id", id);
        readIntAttribute(child, "layer", layerId);
        // Visual ids count within their layer: the same id in two layers names two visuals. A
        // visual that changes its layer must therefore be disabled in the old one, or it stays
        // there too.
        WorldSituation::Layer& layer = situation->getLayers()[layerId];
        queryBoolAttribute(child, "enabled", enabled);
        if (!enabled) {
            layer.erase(id);
            continue;
        }
        auto found = layer.find(id);
        if (found == layer.end()) {
            found = layer.emplace(id, WorldSituationVisual()).first;
            found->second.textureRect = WHOLE_TEXTURE;
        }
        WorldSituationVisual& visual = found->second;
        readShape(*child, visual);
        readFloatAttribute(child, "rotation", visual.rotation);
        int32_t colourFaction = -1;
        readIntAttribute(child, "color_faction", colourFaction);
        // A faction's colour goes before a colour given directly. It is copied now, so a later
        // change of the faction's colour reaches this visual only when the visual is sent again.
        if (colourFaction >= 0) {
            visual.colour = findOrAddFaction(*situation, colourFaction).colour;
        } else {
            const std::string colour = getAttribute(child, "color");
            if (!colour.empty())
                visual.colour = parseColour(colour);
        }
    }
    if (game->getRegistry().getInteraction())
        game->getRegistry().getInteraction()->sendWorldSituation(-1, false);
}

void MetaGameCommandHandler::handleSetMarker(const TiXmlElement& command) {
    int32_t factionId = -1;
    readIntAttribute(&command, "faction_id", factionId);
    if (Faction* faction = game->getRegistry().getFaction(factionId)) {
        int32_t id = 0;
        readIntAttribute(&command, "id", id);
        // The marker is built anew from its defaults and not from one already set under the id. An
        // update must therefore repeat each attribute that is to differ from the default.
        FactionControl::Marker marker;
        bool enabled = true;
        queryBoolAttribute(&command, "enabled", enabled);
        int32_t atlasIndex = marker.getAtlasIndex();
        readIntAttribute(&command, "atlas_index", atlasIndex);
        marker.setAtlasIndex(atlasIndex);

        std::string text = getAttribute(&command, "text");
        // Literal text wins; the key is looked up in the faction's dialogue texts only when there
        // is none.
        if (text.empty())
            text = faction->getDialogueText(getAttribute(&command, "text_key"));
        marker.setText(text);

        Ogre::Vector3 position = Ogre::Vector3::ZERO;
        readVector3Attribute(&command, "position", position);
        // The height in the command is replaced by that of the ground. A marker about to be
        // removed needs no height, so the lookup is spared.
        if (enabled)
            position.y = groundHeight(game->getBlockGrid(), position);
        marker.setPosition(position);

        const std::string colour = getAttribute(&command, "color");
        if (!colour.empty())
            marker.setColour(parseColour(colour));
        float range = marker.getRange();
        float size = marker.getSize();
        readFloatAttribute(&command, "range", range);
        readFloatAttribute(&command, "size", size);
        marker.setRange(range);
        marker.setSize(size);

        bool mapView = marker.isShownIn(FactionControl::Marker::MAP_VIEW);
        bool gameView = marker.isShownIn(FactionControl::Marker::GAME_VIEW);
        bool screenEdge = marker.isShownIn(FactionControl::Marker::SCREEN_EDGE);
        queryBoolAttribute(&command, "show_in_map_view", mapView);
        queryBoolAttribute(&command, "show_in_game_view", gameView);
        queryBoolAttribute(&command, "show_at_screen_edge", screenEdge);
        // The flags can overrule the enabled attribute: a marker enabled by the command but with
        // all three views off takes the removal path below.
        if (!mapView && !gameView && !screenEdge) {
            // An empty view set would show the marker everywhere: shown
            // nowhere, it is removed.
            enabled = false;
        } else if (!(mapView && gameView && screenEdge)) {
            marker.setShownIn(FactionControl::Marker::MAP_VIEW, mapView);
            marker.setShownIn(FactionControl::Marker::GAME_VIEW, gameView);
            marker.setShownIn(FactionControl::Marker::SCREEN_EDGE, screenEdge);
        }

        std::string type = marker.getTypeKey();
        queryStringAttribute(&command, "type_key", type);
        marker.setTypeKey(type);
        // Markers are kept by the faction's controller, so for a faction without one the command
        // has no effect beyond the log line.
        if (FactionController* controller = faction->getController()) {
            if (enabled)
                controller->setMarker(uint32_t(id), marker);
            else
                controller->removeMarker(uint32_t(id));
        }
    }
    logCommand("command = set_marker");
}

void MetaGameCommandHandler::handleSetSpotting(const TiXmlElement& command) {
    logCommand("command = set_spotting");
    int32_t factionId = -1;
    int32_t characterId = -1;
    int32_t vehicleId = -1;
    readIntAttribute(&command, "faction_id", factionId);
    readIntAttribute(&command, "character_id", characterId);
    readIntAttribute(&command, "vehicle_id", vehicleId);
    Character* spotter = game->getRegistry().findCharacterByPersonId(characterId);
    // A negative id means no vehicle was named, so the registry is not asked.
    Vehicle* vehicle = vehicleId >= 0 ? game->getRegistry().findVehicle(vehicleId) : nullptr;
    if (!vehicle || !game->getRegistry().getInteraction())
        return;
    // Without a spotter the faction spots: it must be one of the game's.
    if (!spotter && !game->getRegistry().getFaction(factionId))
        return;
    game->getRegistry().getInteraction()->spotVehicle(vehicle, spotter, factionId, false);
}

void MetaGameCommandHandler::handleUpdateBase(const TiXmlElement& command) {
    logCommand("command = update_base");
    int32_t baseId = -1;
    readIntAttribute(&command, "base_id", baseId);
    baseId = findBaseByIdOrKey(command, "base_key", game->getRegistry(), baseId);
    GovernArea* base = baseAt(game->getRegistry(), baseId);
    if (!base)
        return;
    int32_t ownerId = -1;
    readIntAttribute(&command, "owner_id", ownerId);
    // An owner that is missing or unknown skips only this step; the capturable flag below is still
    // handled.
    if (ownerId >= 0 && game->getRegistry().getFaction(ownerId) && game->getRegistry().getInteraction())
        game->getRegistry().getInteraction()->setBaseOwner(base, ownerId, false);
    // Read after the change of owner, so the comparison below works with the state the base has by
    // then. Without the attribute both sides are equal and the setter is not called.
    bool capturable = base->isCapturable();
    queryBoolAttribute(&command, "capturable", capturable);
    if (capturable != base->isCapturable())
        base->setCapturable(capturable);
}
