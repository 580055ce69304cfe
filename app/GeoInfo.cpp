/*
 * Takes the location from the value attribute of a location element under a geoinfo root, and
 * falls back to "Unknown" whenever a step on that path fails.
 */
#include "app/GeoInfo.h"

#include "core/XmlUtil.h"

#include <tinyxml.h>

namespace {

const char* const UNKNOWN_LOCATION = "Unknown";
const size_t MIN_LOCATION_LENGTH = 3;
const size_t MAX_LOCATION_LENGTH = 39;

}  // namespace

std::unique_ptr<GeoInfo> createGeoInfo() { return std::make_unique<GeoInfoLinux>(); }

std::string GeoInfoLinux::location() {
    TiXmlDocument document;
    if (!loadDocument(document, GEOINFO_FILE))
        return UNKNOWN_LOCATION;
    const TiXmlElement* root = document.RootElement();
    if (!root || root->ValueStr() != "geoinfo")
        return UNKNOWN_LOCATION;
    const TiXmlElement* element = root->FirstChildElement("location");
    const char* value = element ? element->Attribute("value") : nullptr;
    if (!value)
        return UNKNOWN_LOCATION;
    std::string text = value;
    // Both limits are inclusive: 3 to 39 bytes pass, so a two-letter text such as "FI" comes out
    // as "Unknown".
    if (text.size() < MIN_LOCATION_LENGTH || text.size() > MAX_LOCATION_LENGTH)
        return UNKNOWN_LOCATION;
    return text;
}
