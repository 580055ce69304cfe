/*
 * Reads keyed texts and dialogue lines from XML elements into a TextTable, and helps with
 * translating attributes and with finding and printing elements. Both readers walk the keyed
 * children through one shared helper, so they skip the same elements. Only readTextTable expands
 * the text macros; dialogue lines are stored as written.
 */
#include "definitions/TextHelpers.h"

#include "config/TextTable.h"
#include "core/Log.h"
#include "core/StringUtil.h"
#include "core/XmlUtil.h"
#include "game/facets/PresentationFacet.h"

#include <tinyxml.h>

namespace {
const char* const MISSING_TEXT = "_missing";

// Each child called name that has a key, in document order; the others are
// skipped.
template <class Visit>
void forEachKeyedChild(const TiXmlElement* parent, const std::string& name, Visit visit) {
    if (!parent)
        return;
    for (const TiXmlElement* child = parent->FirstChildElement(name.c_str()); child;
         child = child->NextSiblingElement(name.c_str())) {
        const std::string key = getAttribute(child, "key");
        if (!key.empty())
            visit(child, key);
    }
}
}  // namespace

std::string expandTextMacros(const std::string& text) {
    std::string expanded = text;
    replaceAll(expanded, "%EOL", "\n");
    replaceAll(expanded, "%PS", "\n \n");
    return expanded;
}

void readTextTable(const TiXmlElement* parent, const std::string& name, TextTable& table) {
    forEachKeyedChild(parent, name, [&](const TiXmlElement* child, const std::string& key) {
        // The marker stays in place when the attribute is absent, which tells that case apart from
        // a text that was given but is empty.
        std::string text = MISSING_TEXT;
        queryStringAttribute(child, "text", text);
        if (text == MISSING_TEXT)
            text = key;
        text = expandTextMacros(text);
        table.merge(key, text);
        logVerbose(" " + name + ", key=" + key + " text=" + text);
    });
}

void readTextKey(const TiXmlElement* parent, const std::string& name, TextTable& table) {
    forEachKeyedChild(parent, name, [&](const TiXmlElement* child, const std::string& key) {
        // Taken before any line is added, so all lines of this child share one variant. If
        // count("hi0") is 1, two comments go in as hi0 and hi1, both in variant 1.
        const int32_t variant = table.count(key + "0");
        int32_t line = 0;
        for (const TiXmlElement* comment = child->FirstChildElement("comment"); comment;
             comment = comment->NextSiblingElement("comment")) {
            const std::string text = getAttribute(comment, "text");
            if (text.empty())
                continue;
            const std::string lineKey = key + std::to_string(line);
            table.add(lineKey, text, variant);
            logVerbose(" " + name + ", key=" + lineKey + " text=" + text);
            ++line;
        }
    });
}

std::string readTranslatedAttribute(PresentationFacet* presentation, const TiXmlElement* element,
                                    const std::string& name, std::string* rawKey) {
    const std::string value = getAttribute(element, name);
    // Filled before translating, so the caller gets the raw text even without a presentation.
    if (rawKey)
        *rawKey = value;
    return presentation ? presentation->getText(value, true) : value;
}

std::string printElement(const TiXmlNode* node) {
    if (!node)
        return std::string();
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    node->Accept(&printer);
    // The returned string is a copy, as the printer's buffer ends with this function.
    return printer.CStr();
}

const TiXmlElement* childElement(const TiXmlNode* parent, const std::string& name) {
    return parent ? parent->FirstChildElement(name.c_str()) : nullptr;
}
