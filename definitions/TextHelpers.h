#pragma once

#include <string>

class PresentationFacet;
class TextTable;
class TiXmlElement;
class TiXmlNode;

// "%EOL" becomes a line break, then "%PS" a line break, a blank and a line
// break.
std::string expandTextMacros(const std::string& text);

// Adds the keyed texts of the parent's children called name: attribute key
// (children without one are skipped) and text (the key itself when absent),
// markers expanded.
void readTextTable(const TiXmlElement* parent, const std::string& name, TextTable& table);
// Dialogue: each child called name with a key adds its comments' non-empty
// texts as key + line number, in a new variant of the key.
void readTextKey(const TiXmlElement* parent, const std::string& name, TextTable& table);

// The game's translation of the attribute's text (empty when absent); the
// untranslated text goes to rawKey when given.
std::string readTranslatedAttribute(PresentationFacet* presentation, const TiXmlElement* element,
                                    const std::string& name, std::string* rawKey = nullptr);

// The node and its children as XML text: four-blank indent, "\n" line breaks;
// empty for no node.
std::string printElement(const TiXmlNode* node);

// The first child element of that name; null when there is none.
const TiXmlElement* childElement(const TiXmlNode* parent, const std::string& name);
