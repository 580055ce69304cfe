/*
 * Reads canned chat texts from XML into a table keyed by their index. loadHotkeys opens a file and
 * passes its root to readHotkey, which also serves an element parsed elsewhere; neither clears the
 * table first.
 */
#include "config/ChatHotkey.h"

#include "config/ContentFiles.h"
#include "core/FileUtil.h"
#include "core/TextConverter.h"
#include "core/XmlUtil.h"

#include <tinyxml.h>

void loadHotkeys(const std::string& path, HotkeyTable& table) {
    if (path.empty() || !fileExists(path))
        return;
    TiXmlDocument document;
    loadContentDocument(document, path);
    if (const TiXmlElement* root = document.FirstChildElement("hotkeys"))
        readHotkey(root, table);
}

void readHotkey(const TiXmlElement* element, HotkeyTable& table) {
    for (const TiXmlElement* entry = element->FirstChildElement("hotkey"); entry;
         entry = entry->NextSiblingElement("hotkey")) {
        ChatHotkey hotkey;
        TextConverter::tryParseInt(getAttribute(entry, "index"), hotkey.index);
        // The index starts at -1, so an entry that sets none ends here.
        if (hotkey.index < 0)
            continue;
        hotkey.text = getAttribute(entry, "text");
        const std::string channel = getAttribute(entry, "channel");
        if (channel == "screen") {
            hotkey.screen = true;
        } else if (channel == "faction") {
            hotkey.channel = ChatHotkey::FACTION;
        } else if (channel == "squad") {
            hotkey.channel = ChatHotkey::SQUAD;
        }
        // Emplace does not overwrite, so of several files loaded into one table the first to
        // define an index wins.
        table.emplace(hotkey.index, hotkey);
    }
}
