/*
 * Fills the journal held by the stats facet from an XML file. The file name comes from the given
 * element and is looked up among the session's resources; an empty name or path ends the work
 * before the journal is touched. Otherwise the text scale is set, the entries are added in file
 * order and the journal is started last.
 */
#include "config/JournalConfig.h"

#include "app/Packages.h"
#include "config/ContentFiles.h"
#include "core/TextConverter.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "game/facets/StatsFacet.h"
#include "progression/Journal.h"

#include <tinyxml.h>

void loadJournalConfig(StatsFacet& stats, const TiXmlElement* element) {
    const std::string file = fileAttribute(element, "");
    const std::string path =
        file.empty() ? std::string() : findResourcePath(file, ContentTables::getSessionResourceGroup());
    if (path.empty())
        return;
    Journal* journal = stats.getJournal();
    TiXmlDocument document;
    loadContentDocument(document, path);
    if (const TiXmlElement* root = document.FirstChildElement("journal")) {
        // Seeded with the journal's current scale, which is simply set back when the parse writes
        // nothing.
        float scale = journal->getTextScale();
        TextConverter::tryParseReal(getAttribute(root, "text_scale"), scale);
        journal->setTextScale(scale);
        for (const TiXmlElement* entry = root->FirstChildElement("entry"); entry;
             entry = entry->NextSiblingElement("entry")) {
            const TiXmlElement* title = entry->FirstChildElement("title");
            JournalEntry record(fileAttribute(entry->FirstChildElement("image"), ""),
                                getAttribute(entry->FirstChildElement("text"), "value"),
                                title ? getAttribute(title, "value") : std::string("Untitled"));
            journal->addEntry(getAttribute(entry, "key"), record);
        }
    }
    // Also reached when the document has no journal element; no entries are added then.
    journal->start();
}
