/*
 * Reads a map's name, description and menu visibility, either from an element of a parsed document
 * or straight from the map file. Both ways end in readMapInfoDesc, which writes only the fields
 * whose items appear, so the rest keep what the caller's MapInfo held.
 */
#include "maploader/MapInfo.h"

#include "core/Log.h"
#include "core/StringUtil.h"
#include "core/TextConverter.h"
#include "core/XmlUtil.h"
#include "maploader/SvgReaders.h"
#include "maploader/WorldLoader.h"

#include <tinyxml.h>

#include <fstream>

// Items are told apart by prefix, and a repeated item overwrites the earlier one.
void readMapInfoDesc(const std::string& text, MapInfo& info) {
    for (const std::string& item : splitDescItems(text)) {
        if (startsWith(item, "name"))
            info.name = valueAfterEquals(item);
        else if (startsWith(item, "description"))
            info.description = valueAfterEquals(item);
        else if (startsWith(item, "visible_in_menu"))
            info.visibleInMenu = TextConverter::parseBool(valueAfterEquals(item), false);
    }
}

void readMapInfoFromDesc(const TiXmlElement* desc, MapInfo& info) {
    const char* text = desc ? desc->GetText() : nullptr;
    if (text)
        readMapInfoDesc(text, info);
}

void readMapInfoFromElement(const TiXmlElement* element, MapInfo& info) {
    if (element)
        readMapInfoFromDesc(element->FirstChildElement("desc"), info);
}

MapInfo WorldLoader::loadMapInfo(const std::string& path) {
    log("loading map info");
    MapInfo info;
    std::ifstream file(path);
    // A file that can't be opened gives the defaults: no name, no description, visible.
    if (!file)
        return info;
    // The file is scanned as text so that a menu need not parse the whole
    // drawing: the desc after the "#general" label is cut out and parsed.
    bool markerFound = false;
    std::string line;
    while (std::getline(file, line)) {
        const std::string trimmed = trimBlanks(line);
        if (!markerFound) {
            // The label must begin its line, and the desc must begin a later one, as the label's
            // own line is skipped.
            markerFound = startsWith(trimmed, "inkscape:label=\"#general\"");
            continue;
        }
        if (trimmed.compare(0, 5, "<desc") != 0)
            continue;
        std::string collected = trimmed;
        bool closed = trimmed.find("</desc>") != std::string::npos;
        while (!closed && std::getline(file, line)) {
            // getline drops the line breaks, so a desc spread over several lines is joined without
            // them.
            collected += line;
            closed = line.find("</desc>") != std::string::npos;
        }
        TiXmlDocument document;
        parseDocument(document, collected, path);
        readMapInfoFromDesc(document.RootElement(), info);
        break;
    }
    return info;
}
