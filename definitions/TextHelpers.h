#pragma once

#include <string>

class TextTable;
class TiXmlElement;

// "%EOL" becomes a line break, then "%PS" a line break, a blank and a line
// break.
std::string expandTextMacros(const std::string& text);

// Adds the keyed texts of the parent's children called name: attribute key
// (children without one are skipped) and text (the key itself when absent),
// markers expanded.
void readTextTable(const TiXmlElement* parent, const std::string& name, TextTable& table);
