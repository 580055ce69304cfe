#include "progression/UserStats.h"

#include "core/XmlUtil.h"

#include <tinyxml.h>

#include <cstdio>
#include <string>

namespace {
std::string fixedSix(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", double(value));
    return text;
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
    readIntAttribute(element, "kills", kills);
    readIntAttribute(element, "deaths", deaths);
    readFloatAttribute(element, "time_played", time_played);
    readIntAttribute(element, "player_kills", player_kills);
    readIntAttribute(element, "teamkills", teamkills);
}

// The binary form comes with the full statistics record and its monitors;
// until then a record writes nothing.
void UserStats::writeStream(std::ostream&) const {}
