#include "progression/UserStats.h"

#include <tinyxml.h>

#include <cstdio>
#include <string>

namespace {
std::string fixedSix(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", double(value));
    return text;
}

void readInt(const TiXmlElement* element, const char* name, int32_t& out) {
    int value = 0;
    if (element->QueryIntAttribute(name, &value) == TIXML_SUCCESS)
        out = value;
}

void readFloat(const TiXmlElement* element, const char* name, float& out) {
    double value = 0.0;
    if (element->QueryDoubleAttribute(name, &value) == TIXML_SUCCESS)
        out = float(value);
}
}  // namespace

void UserStats::writeXml(TiXmlElement* element) const {
    element->SetAttribute("kills", kills);
    element->SetAttribute("deaths", deaths);
    element->SetAttribute("time_played", fixedSix(time_played).c_str());
    element->SetAttribute("player_kills", player_kills);
    element->SetAttribute("teamkills", teamkills);
}

void UserStats::readXml(const TiXmlElement* element, int32_t) {
    if (!element)
        return;
    readInt(element, "kills", kills);
    readInt(element, "deaths", deaths);
    readFloat(element, "time_played", time_played);
    readInt(element, "player_kills", player_kills);
    readInt(element, "teamkills", teamkills);
}
