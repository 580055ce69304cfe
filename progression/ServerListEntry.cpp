/*
 * Builds a server list entry from one server element of a reply, reading text children directly
 * and numeric ones through childInt(). The paging flag travels on the element itself and is handed
 * back separately.
 */
#include "progression/ServerListEntry.h"

#include "core/TextConverter.h"
#include "core/XmlUtil.h"

#include <tinyxml.h>

namespace {

// The child's text read as a number; the default when the child or its
// number is missing.
int32_t childInt(const TiXmlElement* server, const char* name, int32_t defaultValue) {
    std::string text;
    readChildText(server, name, text);
    return TextConverter::parseInt(text, defaultValue);
}

}  // namespace

ServerListEntry ServerListEntry::readXml(const TiXmlElement* server, bool& last) {
    ServerListEntry entry;
    readChildText(server, "name", entry.name);
    readChildText(server, "address", entry.address);
    // A missing number becomes 0 here and for the bots and current players below, replacing the -1
    // a fresh entry starts with.
    entry.port = childInt(server, "port", 0);
    readChildText(server, "map_id", entry.info.mapId);
    readChildText(server, "country", entry.info.country);
    entry.info.botCount = childInt(server, "bots", 0);
    entry.currentPlayers = childInt(server, "current_players", 0);
    readChildText(server, "version", entry.info.version);
    // Exactly 1 counts as dedicated; 0, 2 or a missing child gives false.
    entry.info.dedicated = childInt(server, "dedicated", 0) == 1;
    readChildText(server, "comment", entry.info.comment);
    readChildText(server, "url", entry.info.url);
    std::string maxPlayers;
    readChildText(server, "max_players", maxPlayers);
    // Without text the limit keeps -1, meaning not set; text that holds no number gives 0.
    if (!maxPlayers.empty())
        entry.info.maxPlayers = TextConverter::parseInt(maxPlayers, 0);
    readChildText(server, "mode", entry.info.mode);
    last = TextConverter::parseInt(getAttribute(server, "last"), 0) != 0;
    readChildText(server, "realm", entry.info.realmName);
    return entry;
}
