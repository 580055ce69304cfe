/*
 * Fills a save game's header from the attributes and child elements of one XML element.
 */
#include "game/SaveGameHeader.h"

#include "core/XmlUtil.h"
#include "definitions/TextHelpers.h"

#include <tinyxml.h>

#include <algorithm>

void SaveGameHeader::read(const TiXmlElement* element) {
    // Cleared first, so a null element leaves the header invalid while its other fields keep their
    // old values.
    valid = false;
    if (!element)
        return;
    dateTime = getAttribute(element, "datetime");
    // Newlines are removed wherever they stand, which keeps the text on one line.
    dateTime.erase(std::remove(dateTime.begin(), dateTime.end(), '\n'), dateTime.end());
    readIntAttribute(element, "faction_id", factionId);
    factionName = getAttribute(element, "faction_name");
    readFloatAttribute(element, "rank", rank);
    readIntAttribute(element, "occupied_bases", occupiedBases);
    readFloatAttribute(element, "total_playing_time", totalPlayingTime);
    readIntAttribute(element, "max_soldiers", maxSoldiers);
    localSoldierName = getAttribute(element, "local_soldier_name");
    mapPath = getAttribute(element, "map_path");
    // Emptied so that reading into a used header does not append to the old list.
    overlays.clear();
    for (const TiXmlElement* overlay = element->FirstChildElement("overlay"); overlay;
         overlay = overlay->NextSiblingElement("overlay"))
        overlays.push_back(getAttribute(overlay, "path"));
    // Stays empty when the element has no map_config child.
    mapConfig.clear();
    if (const TiXmlElement* config = element->FirstChildElement("map_config"))
        mapConfig = printElement(config);
    mapName = getAttribute(element, "map_name");
    valid = true;
}
