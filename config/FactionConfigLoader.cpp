/*
 * Builds one Faction from a faction element and hands it to the object registry. loadFactionFile
 * finds the root element of a file and passes it to createFaction, which can also be called with
 * an element directly. Index, names, colour and icons are set before the faction is registered;
 * soldier names and ranks are added afterwards through the registered pointer. setGame must come
 * first, since createFaction uses the game services throughout. A missing path, faction element or
 * colour ends in fatalError.
 */
#include "config/FactionConfigLoader.h"

#include "config/SoldierGroup.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "definitions/ElementReaders.h"
#include "factions/Faction.h"
#include "game/facets/GameServices.h"
#include "world/ObjectRegistry.h"

#include <tinyxml.h>

#include <memory>

namespace {

// The ranks a faction without rank elements gets, in this order.
const FactionRank DEFAULT_RANKS[] = {
    {0.0f, "Private", "hud_rank0.png"},
    {0.1f, "Corporal", "hud_rank1.png"},
    {0.2f, "Sergeant", "hud_rank2.png"},
    {0.3f, "Staff sergeant", "hud_rank3.png"},
    {0.4f, "Staff sergeant 1st class", "hud_rank4.png"},
    {0.5f, "2nd lieutenant", "hud_rank5.png"},
    {0.6f, "Lieutenant", "hud_rank6.png"},
    {0.7f, "Captain", "hud_rank7.png"},
    {0.8f, "Major", "hud_rank8.png"},
    {0.9f, "Lieutenant colonel", "hud_rank9.png"},
    {1.0f, "Colonel", "hud_rank10.png"},
};

// The colour parser takes an empty text for white, which would hide a
// faction whose colour was forgotten: that stops start-up here instead.
Ogre::ColourValue readFactionColour(const TiXmlElement* element, int32_t index) {
    const std::string text = getAttribute(element, "color");
    if (text.empty()) {
        log("CHECK: color not defined for faction " + std::to_string(index));
        fatalError();
    }
    Ogre::ColourValue colour = parseColour(text);
    // Alpha carries the map view intensity here, not opacity: the alpha of the colour text is
    // dropped and stays 0 unless the attribute sets it, so an intensity of 0.5 gives an alpha of
    // 0.5.
    colour.a = 0.0f;
    readFloatAttribute(element, "map_view_color_intensity", colour.a);
    return colour;
}

void readStateIcons(const TiXmlElement* element, Faction& faction) {
    // The current icon is the starting value, so an element without the attribute writes back what
    // the faction already had. The state elements are applied after it, so one with the key
    // "default" has the last word.
    std::string icon = faction.getStateIcon("default");
    queryStringAttribute(element, "campaign_completion_icon_filename", icon);
    faction.setStateIcon("default", icon);
    const TiXmlElement* completion = element->FirstChildElement("campaign_completion");
    if (!completion)
        return;
    for (const TiXmlElement* state = completion->FirstChildElement("state"); state;
         state = state->NextSiblingElement("state"))
        faction.setStateIcon(getAttribute(state, "key"), getAttribute(state, "icon_filename"));
}

void readRanks(PresentationFacet& presentation, const TiXmlElement* element, Faction& faction) {
    const TiXmlElement* rankElement = element->FirstChildElement("rank");
    // The defaults are all or nothing: a single rank element is enough to leave the whole table
    // out.
    if (!rankElement) {
        log("WARNING, ranks not defined for faction, using defaults");
        for (const FactionRank& rank : DEFAULT_RANKS)
            faction.addRank(rank);
        return;
    }
    // Ranks are added in document order and are not sorted by xp here, so the file has to list
    // them in the order wanted.
    for (; rankElement; rankElement = rankElement->NextSiblingElement("rank")) {
        FactionRank rank;
        readFloatAttribute(rankElement, "xp", rank.xp);
        presentation.readTranslatedText(rankElement, "name", rank.name);
        // The icon is optional, and its file is required only when the element names one.
        if (const TiXmlElement* hudIcon = rankElement->FirstChildElement("hud_icon")) {
            rank.hudIcon = fileAttribute(hudIcon, "");
            requireResourceFile(rank.hudIcon, ContentTables::getSessionResourceGroup());
        }
        faction.addRank(rank);
    }
}

}  // namespace

void FactionConfigLoader::loadFactionFile(const std::string& path, int32_t index) {
    if (path.empty()) {
        log("faction file could not be found; check packages and overlays in map config");
        fatalError();
    }
    log("loading faction in " + path);
    TiXmlDocument document;
    // What did not parse counts as no element at all.
    if (!loadDocument(document, path))
        document.Clear();
    const TiXmlElement* element = document.FirstChildElement("faction");
    if (!element) {
        log("CHECK: faction element not found");
        fatalError();
    }
    createFaction(element, index);
}

void FactionConfigLoader::createFaction(const TiXmlElement* element, int32_t index) {
    // Held by a unique_ptr until the registry takes over, so an exception on the way frees the
    // half-built faction.
    std::unique_ptr<Faction> faction(new Faction());
    faction->init(mGame);
    log("creating faction, membership " + std::to_string(index));
    faction->setIndex(index);
    const std::string name = getAttribute(element, "name");
    faction->setNames(name, name);
    faction->setColour(readFactionColour(element, index));

    std::string icon = faction->getChatIcon();
    queryStringAttribute(element, "chat_icon_filename", icon);
    faction->setChatIcon(icon);
    icon = faction->getCommanderChatIcon();
    queryStringAttribute(element, "chat_icon_commander_filename", icon);
    faction->setCommanderChatIcon(icon);
    readStateIcons(element, *faction);

    // From here the game owns the faction.
    Faction* registered = faction.release();
    mGame->getRegistry().addFaction(registered);

    const std::string firstNames = getAttribute(element, "firstnames_file");
    const std::string lastNames = getAttribute(element, "lastnames_file");
    // Names are loaded only when both files are given; one alone is ignored. Group 0 has to exist
    // by now, though no soldier element has been read yet.
    if (!firstNames.empty() && !lastNames.empty())
        registered->getSoldierGroup(0)->loadNames(firstNames, lastNames);

    readRanks(*mGame, element, *registered);
}
