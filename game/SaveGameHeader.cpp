#include "game/SaveGameHeader.h"

#include "core/XmlUtil.h"
#include "definitions/TextHelpers.h"

#include <tinyxml.h>

#include <algorithm>

namespace {

void readInt(const TiXmlElement* element, const char* name, int& out) {
    int value = 0;
    if (element->QueryIntAttribute(name, &value) == TIXML_SUCCESS)
        out = value;
}

void readFloat(const TiXmlElement* element, const char* name, float& out) {
    float value = 0.0f;
    if (element->QueryFloatAttribute(name, &value) == TIXML_SUCCESS)
        out = value;
}

}  // namespace

void SaveGameHeader::read(const TiXmlElement* element) {
    valid = false;
    if (!element)
        return;
    dateTime = getAttribute(element, "datetime");
    dateTime.erase(std::remove(dateTime.begin(), dateTime.end(), '\n'), dateTime.end());
    readInt(element, "faction_id", factionId);
    factionName = getAttribute(element, "faction_name");
    readFloat(element, "rank", rank);
    readInt(element, "occupied_bases", occupiedBases);
    readFloat(element, "total_playing_time", totalPlayingTime);
    readInt(element, "max_soldiers", maxSoldiers);
    localSoldierName = getAttribute(element, "local_soldier_name");
    mapPath = getAttribute(element, "map_path");
    overlays.clear();
    for (const TiXmlElement* overlay = element->FirstChildElement("overlay"); overlay;
         overlay = overlay->NextSiblingElement("overlay"))
        overlays.push_back(getAttribute(overlay, "path"));
    mapConfig.clear();
    if (const TiXmlElement* config = element->FirstChildElement("map_config"))
        mapConfig = printElement(config);
    mapName = getAttribute(element, "map_name");
    valid = true;
}
