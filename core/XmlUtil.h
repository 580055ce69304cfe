#pragma once

#include <OgreColourValue.h>
#include <OgreCommon.h>
#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TiXmlDocument;
class TiXmlElement;
class TiXmlNode;

// Shared rules for reading and writing XML attributes and simple child
// elements. Readers leave their output untouched when the attribute or child
// is absent (callers preset defaults); a null element or node counts as
// absent. Numbers are read as TextConverter reads them.

std::string getAttribute(const TiXmlElement* element, const std::string& name);
bool queryStringAttribute(const TiXmlElement* element, const std::string& name, std::string& out);
// Present: out := the text read as an integer != 0 ("true" gives false).
bool queryBoolAttribute(const TiXmlElement* element, const std::string& name, bool& out);
// Typed number readers: out is set only when the attribute holds one decimal
// number (blanks around it allowed) within the type's range. Hex, trailing
// words, values that would wrap or saturate, NaN and infinities keep the
// value out already has. True when out was set.
bool readIntAttribute(const TiXmlElement* element, const std::string& name, int32_t& out);
// A count that cannot be negative (a magazine, capacity, gears): read as
// readIntAttribute reads, a value below 0 is read as 0 with a warning.
bool readCountAttribute(const TiXmlElement* element, const std::string& name, int32_t& out);
bool readUInt64Attribute(const TiXmlElement* element, const std::string& name, uint64_t& out);
bool readFloatAttribute(const TiXmlElement* element, const std::string& name, float& out);
bool readDoubleAttribute(const TiXmlElement* element, const std::string& name, double& out);
void readVector2Attribute(const TiXmlElement* element, const std::string& name, Ogre::Vector2& out);
bool readVector3Attribute(const TiXmlElement* element, const std::string& name, Ogre::Vector3& out);
void readVector4Attribute(const TiXmlElement* element, const std::string& name, Ogre::Vector4& out);
// Sets each of x, y and z that is present and reads as a number.
void readXYZAttributes(const TiXmlElement* element, Ogre::Vector3& out);
void writeXYZAttributes(TiXmlElement* element, const Ogre::Vector3& value);
void setAttribute(TiXmlElement* element, const std::string& name, const std::string& text);
void setIntAttribute(TiXmlElement* element, const std::string& name, int32_t value);

// The file named by prefix + "fileref", else prefix + "file", else
// prefix + "filename"; empty when none is there.
std::string fileAttribute(const TiXmlElement* element, const std::string& prefix);
// Left, top, right and bottom in texture coordinates, from prefix +
// "atlas_cell" or else prefix + "rect"; the whole texture by default.
Ogre::FloatRect textureRect(const TiXmlElement* element, const std::string& prefix);

// "#RRGGBB[AA]" or blank-separated components; white when empty.
Ogre::ColourValue parseColour(const std::string& text);
// Hex pairs after the "#", each divided by 256; pairs left out keep the
// default's components.
Ogre::ColourValue parseHexColour(const std::string& text, const Ogre::ColourValue& defaultValue);
// "column row columns rows [margin u [margin v]]": one cell of an atlas of
// equal cells; the whole texture when the text does not have that form.
Ogre::FloatRect atlasCellRect(const std::string& text);

// The child is the first child element of that name.
void readChildText(const TiXmlNode* node, const std::string& name, std::string& out);
// Appends the non-empty texts of every child of that name, in order.
void readChildTexts(const TiXmlNode* node, const std::string& name, std::vector<std::string>& out);
// From the child's attribute "value", when it reads as a number.
void readChildInt(const TiXmlNode* node, const std::string& name, int32_t& out);
void readChildBool(const TiXmlNode* node, const std::string& name, bool& out);
void readChildFloat(const TiXmlNode* node, const std::string& name, float& out);
void removeChild(TiXmlNode* node, const std::string& name);
// Replace the child of that name by one whose attribute "value" holds the
// number.
void setChildInt(TiXmlNode* node, const std::string& name, int32_t value);
void setChildFloat(TiXmlNode* node, const std::string& name, float value);
void setChildBool(TiXmlNode* node, const std::string& name, bool value);
// Appends a child holding the text, after removing the first existing one
// when replace is set.
void setChildText(TiXmlNode* node, const std::string& name, const std::string& text, bool cdata,
                  bool replace);
// One sibling child per text, none replaced.
void setChildTexts(TiXmlNode* node, const std::string& name, const std::vector<std::string>& texts,
                   bool cdata);

// The XML library parses elements recursively: a document nested deeper
// than this would run the stack out, so it is refused before parsing.
const int32_t MAX_XML_DEPTH = 256;

// Whether no element of the text lies deeper than MAX_XML_DEPTH; comments,
// CDATA, declarations and quoted attribute values are skipped over.
bool withinXmlDepth(const char* text, size_t length);

// The XML library is never told a text's length and steps over a multi-byte
// character by the length its lead byte announces, past the terminator when
// the text ends inside one. Every text it parses is a copy that ends in this
// many zero bytes (more than the longest step) before the terminator.
const size_t XML_PARSE_PADDING = 8;

// Parses the text (up to its first zero byte, as the library reads it) from a
// padded copy; the caller's bytes are read only within the view. No depth
// check: the entries below make it. Whether the text parsed whole: the
// library stops without an error at text between its nodes and keeps what
// came before.
bool parseXmlText(TiXmlDocument& document, std::string_view text);

// Loads the file only when the path names a regular file: a folder reports
// no sensible length, and a pipe blocks until a writer comes. Line ends are
// read as the library reads them from a file. False when it is none or does
// not parse; a file nested too deeply is logged as an "ERROR, " line naming it.
bool loadDocument(TiXmlDocument& document, const std::string& path);
// As loadDocument, and false too when the file does not parse whole: XML
// nodes and white space and nothing else.
bool loadWholeDocument(TiXmlDocument& document, const std::string& path);
// Parses XML text received from elsewhere under the same depth bound; what
// names the source in the error line.
bool parseDocument(TiXmlDocument& document, std::string_view text, const std::string& what);

// Saves to a new temporary file beside the path and renames it into place,
// so a crash or a full disk never leaves half a file. False when a step fails;
// the file is then as it was.
bool saveDocumentReplacing(const TiXmlDocument& document, const std::string& path);

// The heap memory a document holds: its nodes and attributes and the texts
// that do not fit inside them. What queues of documents count against their
// bounds.
size_t documentBytes(const TiXmlNode& node);
