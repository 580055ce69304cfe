/*
 * Moves values between TinyXML documents and the program, and loads, saves and measures whole
 * documents. Readers find a text through findAttribute or findChild and convert it either
 * strictly, through wholeInteger and wholeReal, or leniently through TextConverter; several of
 * them log numbers that are not finite and leave the caller's value alone. Both ways of parsing
 * check the nesting depth on the raw text before the library sees it. Saving writes a temporary
 * file and renames it over the target.
 */
#include "core/XmlUtil.h"

#include "core/Log.h"
#include "core/TextConverter.h"

#include <OgreString.h>

#include <tinyxml.h>

#include <sys/stat.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

// Left, top, right and bottom in texture coordinates; the answer when no cell or rectangle is
// given, or the cell text cannot be used.
const Ogre::FloatRect WHOLE_TEXTURE(0.0f, 0.0f, 1.0f, 1.0f);

// A null element counts as one without the attribute, so the result of findChild can be passed
// straight in. The returned text belongs to the element and must not outlive it.
const std::string* findAttribute(const TiXmlElement* element, const std::string& name) {
    return element ? element->Attribute(name) : nullptr;
}

const TiXmlElement* findChild(const TiXmlNode* node, const std::string& name) {
    return node ? node->FirstChildElement(name) : nullptr;
}

// -1 marks a character that is not a hex digit and ends the reading in hexPairValue.
int32_t hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The leading hex digits of the pair; 0 when it begins with none.
int32_t hexPairValue(const std::string& pair) {
    // "80" gives 8 * 16 + 0 = 128, a lone "f" gives 15, and "4z" stops after the 4.
    int32_t value = 0;
    for (char c : pair) {
        int32_t digit = hexDigit(c);
        if (digit < 0)
            break;
        value = value * 16 + digit;
    }
    return value;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The text without the blanks around it.
std::string trimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    // On a text of blanks alone begin runs up to end, the second loop does not start, and the
    // result is empty.
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Optional sign, then decimal digits only; the magnitude is given when it
// does not pass the limit.
bool wholeInteger(const std::string& text, bool allowMinus, uint64_t limit, bool& negative,
                  uint64_t& magnitude) {
    size_t i = 0;
    negative = false;
    if (i < text.size() && (text[i] == '+' || (allowMinus && text[i] == '-'))) {
        negative = text[i] == '-';
        ++i;
    }
    // An empty text or a sign by itself holds no number. The magnitude is not yet set at this
    // point, so callers may read it after a true result alone.
    if (i == text.size())
        return false;
    magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // Tested before multiplying so that nothing wraps. With a limit of 2147483648, 214748364
        // may be followed by an 8 but not by a 9. The limit must be at least 9, or the subtraction
        // itself would wrap.
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    return true;
}

// A whole decimal number whose magnitude fits a float, or a double.
bool wholeReal(const std::string& text, bool single, double& out) {
    double value;
    // Trimming first admits blanks behind the number, which tryParseWholeReal refuses. out is left
    // alone on failure.
    if (!TextConverter::tryParseWholeReal(trimmed(text), value) || (single && std::fabs(value) > FLT_MAX))
        return false;
    out = value;
    return true;
}

// A text that reads as a number, but one that is not finite (NaN, an
// infinity, or beyond the range of the type) is a fault of the content worth
// naming: the caller keeps its default.
bool nonFiniteNumber(const std::string& text, bool single) {
    const std::string number = trimmed(text);
    if (number.empty())
        return false;
    char* end = nullptr;
    // strtod is used because it does read "nan" and "inf" and answers infinity for "1e999";
    // TextConverter would report the first two as no number at all, and the fault could not be
    // named.
    const double value = std::strtod(number.c_str(), &end);
    // Text left over, as in "12abc", means this is not a number, so it is not reported as a
    // non-finite one.
    if (end != number.c_str() + number.size())
        return false;
    return !std::isfinite(value) || (single && std::fabs(value) > FLT_MAX);
}

void warnNonFinite(const TiXmlElement* element, const std::string& name) {
    // The element must not be null; callers get here after finding a text on it. An element
    // outside a document has none to name, and that place in the message stays empty.
    const TiXmlDocument* document = element->GetDocument();
    log(std::string("WARNING, ") + (document ? document->Value() : "") + ", " + element->Value() + " " + name +
        " not a finite number");
}

// Whether every blank-separated part of the attribute that reads as a number
// is finite; warns when one is not.
bool finiteComponents(const TiXmlElement* element, const std::string& name, const std::string& text) {
    std::vector<Ogre::String> parts = Ogre::StringUtil::split(text);
    // Stops at the first bad part, so an attribute is reported once. Parts that are not numbers
    // pass here and are left to the vector parser.
    for (const Ogre::String& part : parts) {
        if (nonFiniteNumber(part, true)) {
            warnNonFinite(element, name);
            return false;
        }
    }
    return true;
}

// The memory the heap takes for a block: glibc's 64-bit allocator adds a
// word and rounds up to 16 bytes, 32 at least.
size_t heapBlock(size_t requested) {
    const size_t HEAP_WORD = 8;
    const size_t HEAP_ALIGNMENT = 16;
    const size_t HEAP_MINIMUM = 32;
    // Adding 15 and clearing the low four bits rounds up to 16, which works because the alignment
    // is a power of two. A request of 24 takes 32 bytes, one of 25 takes 48.
    return std::max(HEAP_MINIMUM, (requested + HEAP_WORD + HEAP_ALIGNMENT - 1) & ~(HEAP_ALIGNMENT - 1));
}

// The block a text keeps beside its string object, none for a short one kept
// inside it. Counted by the length, as a copy holds it; a text the parser
// built may have reserved up to twice that.
size_t heldTextBytes(const std::string& text) {
    const char* inside = reinterpret_cast<const char*>(&text);
    // A data pointer that lies within the string object itself means the characters are stored
    // there and no block was allocated.
    if (text.data() >= inside && text.data() < inside + sizeof text)
        return 0;
    // The added byte is the terminating NUL: a text of 40 characters asks for 41 bytes and counts
    // as 64.
    return heapBlock(text.size() + 1);
}

size_t nodeObjectBytes(const TiXmlNode& node) {
    // The type tag picks the concrete class, because sizeof on the reference would give the size
    // of the base class.
    switch (node.Type()) {
    case TiXmlNode::TINYXML_DOCUMENT:
        return sizeof(TiXmlDocument);
    case TiXmlNode::TINYXML_ELEMENT:
        return sizeof(TiXmlElement);
    case TiXmlNode::TINYXML_COMMENT:
        return sizeof(TiXmlComment);
    case TiXmlNode::TINYXML_TEXT:
        return sizeof(TiXmlText);
    case TiXmlNode::TINYXML_DECLARATION:
        return sizeof(TiXmlDeclaration);
    default:
        return sizeof(TiXmlUnknown);
    }
}

}  // namespace

bool readIntAttribute(const TiXmlElement* element, const std::string& name, int32_t& out) {
    const std::string* text = findAttribute(element, name);
    bool negative;
    uint64_t magnitude;
    // The limit is one above INT32_MAX to let the magnitude of -2147483648 through; the next test
    // turns away the same magnitude without a minus.
    if (!text || !wholeInteger(trimmed(*text), true, uint64_t(INT32_MAX) + 1, negative, magnitude))
        return false;
    if (!negative && magnitude > uint64_t(INT32_MAX))
        return false;
    // Negated in 64 bits, since 2147483648 has no int32 form before the sign is applied.
    out = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
    return true;
}

bool readCountAttribute(const TiXmlElement* element, const std::string& name, int32_t& out) {
    // Read into a local so that out does not receive a negative count. "-3" is logged, gives 0 and
    // still returns true; a missing or malformed attribute returns false and leaves out alone.
    int32_t value = 0;
    if (!readIntAttribute(element, name, value))
        return false;
    if (value < 0) {
        const TiXmlDocument* document = element->GetDocument();
        log(std::string("WARNING, ") + (document ? document->Value() : "") + ", " + element->Value() + " " + name +
            " below 0, read as 0");
        value = 0;
    }
    out = value;
    return true;
}

bool readUInt64Attribute(const TiXmlElement* element, const std::string& name, uint64_t& out) {
    const std::string* text = findAttribute(element, name);
    bool negative;
    uint64_t magnitude;
    // No minus is allowed, so "-1" is refused instead of wrapping to a huge id; "+7" is accepted.
    if (!text || !wholeInteger(trimmed(*text), false, UINT64_MAX, negative, magnitude))
        return false;
    out = magnitude;
    return true;
}

bool readFloatAttribute(const TiXmlElement* element, const std::string& name, float& out) {
    const std::string* text = findAttribute(element, name);
    double value;
    // The warning does not decide the result: a non-finite text is logged here and then refused
    // below, while "abc" is refused without a message. In both cases out keeps its value.
    if (text && nonFiniteNumber(*text, true))
        warnNonFinite(element, name);
    if (!text || !wholeReal(*text, true, value))
        return false;
    // wholeReal has already held the magnitude to FLT_MAX, so narrowing cannot produce infinity.
    out = static_cast<float>(value);
    return true;
}

bool readDoubleAttribute(const TiXmlElement* element, const std::string& name, double& out) {
    const std::string* text = findAttribute(element, name);
    double value;
    // Judged by the range of a double: "1e39" is read here, although readFloatAttribute refuses
    // it, and "1e999" is reported.
    if (text && nonFiniteNumber(*text, false))
        warnNonFinite(element, name);
    if (!text || !wholeReal(*text, false, value))
        return false;
    out = value;
    return true;
}

std::string getAttribute(const TiXmlElement* element, const std::string& name) {
    const std::string* text = findAttribute(element, name);
    // A missing attribute and an empty one look alike in this result; queryStringAttribute tells
    // them apart.
    return text ? *text : std::string();
}

bool queryStringAttribute(const TiXmlElement* element, const std::string& name, std::string& out) {
    const std::string* text = findAttribute(element, name);
    if (!text)
        return false;
    // An attribute that is present but empty also overwrites out; fileAttribute depends on this
    // for its precedence.
    out = *text;
    return true;
}

bool queryBoolAttribute(const TiXmlElement* element, const std::string& name, bool& out) {
    const std::string* text = findAttribute(element, name);
    if (!text)
        return false;
    // Goes by the leading integer: "1" and "-2" give true, while "0" and a text without a leading
    // number give false. The return value tells whether the attribute is there, not what it says.
    out = TextConverter::parseInt(*text) != 0;
    return true;
}

void readVector2Attribute(const TiXmlElement* element, const std::string& name, Ogre::Vector2& out) {
    std::string text = getAttribute(element, name);
    // A missing, empty or non-finite attribute keeps out. A text with another number of parts does
    // not: parseVector2 is called without a default, so "1 2 3" sets out to zero.
    if (!text.empty() && finiteComponents(element, name, text))
        out = TextConverter::parseVector2(text);
}

bool readVector3Attribute(const TiXmlElement* element, const std::string& name, Ogre::Vector3& out) {
    std::string text = getAttribute(element, name);
    if (text.empty() || !finiteComponents(element, name, text))
        return false;
    // True means that a text was there and held no non-finite number; with other than three parts
    // out becomes zero and the result is still true.
    out = TextConverter::parseVector3(text);
    return true;
}

void readVector4Attribute(const TiXmlElement* element, const std::string& name, Ogre::Vector4& out) {
    std::string text = getAttribute(element, name);
    if (!text.empty() && finiteComponents(element, name, text))
        out = TextConverter::parseVector4(text);
}

void readXYZAttributes(const TiXmlElement* element, Ogre::Vector3& out) {
    static const char* const names[3] = {"x", "y", "z"};
    for (size_t i = 0; i < 3; ++i) {
        const std::string* text = findAttribute(element, names[i]);
        float value;
        // The finite test has to come first, since tryParseReal would quietly cut "1e39" to
        // FLT_MAX. The axes are independent: one that is missing or unreadable keeps its component
        // while the others are set.
        if (text && nonFiniteNumber(*text, true))
            warnNonFinite(element, names[i]);
        else if (text && TextConverter::tryParseReal(*text, value))
            out[i] = value;
    }
}

void writeXYZAttributes(TiXmlElement* element, const Ogre::Vector3& value) {
    element->SetDoubleAttribute("x", value.x);
    element->SetDoubleAttribute("y", value.y);
    element->SetDoubleAttribute("z", value.z);
}

void setAttribute(TiXmlElement* element, const std::string& name, const std::string& text) {
    element->SetAttribute(name, text);
}

void setIntAttribute(TiXmlElement* element, const std::string& name, int32_t value) {
    element->SetAttribute(name, value);
}

std::string fileAttribute(const TiXmlElement* element, const std::string& prefix) {
    // Later names win: "fileref" over "file" over "filename". The two queries leave the result
    // alone when their attribute is missing, but an empty "fileref" still replaces a name found
    // earlier.
    std::string result = getAttribute(element, prefix + "filename");
    queryStringAttribute(element, prefix + "file", result);
    queryStringAttribute(element, prefix + "fileref", result);
    return result;
}

Ogre::FloatRect textureRect(const TiXmlElement* element, const std::string& prefix) {
    std::string cell = getAttribute(element, prefix + "atlas_cell");
    // A cell takes precedence over a rectangle. An unusable cell text gives the whole texture and
    // does not fall back to "rect".
    if (!cell.empty())
        return atlasCellRect(cell);
    std::string rect = getAttribute(element, prefix + "rect");
    if (!rect.empty()) {
        // The four numbers are the edges, not a position and a size. A text without exactly four
        // parts gives a rectangle of zeros.
        Ogre::Vector4 v = TextConverter::parseVector4(rect);
        return Ogre::FloatRect(v.x, v.y, v.z, v.w);
    }
    return WHOLE_TEXTURE;
}

Ogre::ColourValue parseColour(const std::string& text) {
    const Ogre::ColourValue white(1.0f, 1.0f, 1.0f, 1.0f);
    if (text.empty())
        return white;
    // A leading '#' selects hex pairs; other texts are read as blank-separated components, where
    // white fills in for a part that is not a number.
    if (text[0] == '#')
        return parseHexColour(text, white);
    return TextConverter::parseColourValue(text, white);
}

Ogre::ColourValue parseHexColour(const std::string& text, const Ogre::ColourValue& defaultValue) {
    Ogre::ColourValue result = defaultValue;
    // Pointers in the order r, g, b, a let the loop write the components in the order in which the
    // pairs stand in the text.
    float* components[4] = {&result.r, &result.g, &result.b, &result.a};
    for (size_t i = 0; i < 4; ++i) {
        // Pairs start behind the first character, at 1, 3, 5 and 7. Division is by 256: "#80ff40"
        // gives 0.5, 0.99609375 and 0.25, so "ff" falls just short of 1.
        size_t start = 1 + 2 * i;
        std::string pair = start < text.size() ? text.substr(start, 2) : std::string();
        *components[i] = static_cast<float>(hexPairValue(pair)) / 256.0f;
        // Leaves once the text is used up, so components without a pair keep the default: six
        // digits do not touch alpha.
        if (start + 2 >= text.size())
            break;
    }
    return result;
}

Ogre::FloatRect atlasCellRect(const std::string& text) {
    // The parts are column, row, number of columns, number of rows, then optional margins, with
    // column and row counted from 0. "1 0 4 2" gives left 0.25, top 0, right 0.5 and bottom 0.5.
    std::vector<Ogre::String> parts = Ogre::StringUtil::split(text, " \t\n");
    if (parts.size() < 4 || parts.size() > 6)
        return WHOLE_TEXTURE;
    int32_t column = TextConverter::parseInt(parts[0]);
    int32_t row = TextConverter::parseInt(parts[1]);
    int32_t columns = TextConverter::parseInt(parts[2]);
    int32_t rows = TextConverter::parseInt(parts[3]);
    // An atlas without cells has no cell to give.
    if (columns <= 0 || rows <= 0)
        return WHOLE_TEXTURE;
    float marginU = parts.size() >= 5 ? TextConverter::parseReal(parts[4]) : 0.0f;
    // A single margin serves both directions.
    float marginV = parts.size() == 6 ? TextConverter::parseReal(parts[5]) : marginU;
    float c = static_cast<float>(columns);
    float d = static_cast<float>(rows);
    float a = static_cast<float>(column);
    float b = static_cast<float>(row);
    // Cells have a margin on both sides, so the widths and two margins per column add up to 1.
    // With 4 columns and a margin of 0.01 the width is 0.92 / 4 = 0.23.
    float width = (1.0f - 2.0f * c * marginU) / c;
    float height = (1.0f - 2.0f * d * marginV) / d;
    // Column a has a cells before it and 2a + 1 margins to its left. Continuing the example,
    // column 1 starts at 0.23 + 0.03 = 0.26 and ends at 0.49, one margin short of the cell border
    // at 0.5.
    float left = a * width + (2.0f * a + 1.0f) * marginU;
    float top = b * height + (2.0f * b + 1.0f) * marginV;
    return Ogre::FloatRect(left, top, left + width, top + height);
}

void readChildText(const TiXmlNode* node, const std::string& name, std::string& out) {
    const TiXmlElement* child = findChild(node, name);
    // A missing child keeps out, whereas a child without text empties it.
    if (!child)
        return;
    const char* text = child->GetText();
    out = text ? text : "";
}

void readChildTexts(const TiXmlNode* node, const std::string& name, std::vector<std::string>& out) {
    // Appends to what out already holds, in document order; children without text add no entry.
    for (const TiXmlElement* child = findChild(node, name); child; child = child->NextSiblingElement(name)) {
        const char* text = child->GetText();
        if (text && *text)
            out.push_back(text);
    }
}

void readChildInt(const TiXmlNode* node, const std::string& name, int32_t& out) {
    const TiXmlElement* child = findChild(node, name);
    const std::string* text = findAttribute(child, "value");
    int32_t value;
    // The leading number is enough, so "5m" reads as 5. With several children of the name the
    // first one counts.
    if (text && TextConverter::tryParseInt(*text, value))
        out = value;
}

void readChildBool(const TiXmlNode* node, const std::string& name, bool& out) {
    // Starting from the present flag keeps it when the child is missing or unreadable; a number
    // other than 0 gives true.
    int32_t value = out ? 1 : 0;
    readChildInt(node, name, value);
    out = value != 0;
}

void readChildFloat(const TiXmlNode* node, const std::string& name, float& out) {
    const TiXmlElement* child = findChild(node, name);
    const std::string* text = findAttribute(child, "value");
    float value;
    // Checked before the lenient reader, which would cut an overflowing number to the float limit
    // instead of keeping the caller's value.
    if (text && nonFiniteNumber(*text, true))
        warnNonFinite(child, "value");
    else if (text && TextConverter::tryParseReal(*text, value))
        out = value;
}

void removeChild(TiXmlNode* node, const std::string& name) {
    if (!node)
        return;
    // Removes the first child of that name, not further ones. The node is deleted, so pointers
    // into it become invalid.
    if (TiXmlElement* child = node->FirstChildElement(name))
        node->RemoveChild(child);
}

void setChildInt(TiXmlNode* node, const std::string& name, int32_t value) {
    // The old element goes first and the new one is appended, so a changed setting moves to the
    // end of its parent. The parent must not be null: removeChild tolerates that, the insertion
    // does not.
    removeChild(node, name);
    TiXmlElement child(name);
    child.SetAttribute("value", value);
    // The library inserts a copy, which is why a local element can be used here.
    node->InsertEndChild(child);
}

void setChildFloat(TiXmlNode* node, const std::string& name, float value) {
    removeChild(node, name);
    TiXmlElement child(name);
    child.SetDoubleAttribute("value", value);
    node->InsertEndChild(child);
}

void setChildBool(TiXmlNode* node, const std::string& name, bool value) { setChildInt(node, name, value ? 1 : 0); }

void setChildText(TiXmlNode* node, const std::string& name, const std::string& text, bool cdata, bool replace) {
    // Without replace the new element joins those that already bear the name; setChildTexts needs
    // this to write a list.
    if (replace)
        removeChild(node, name);
    TiXmlElement child(name);
    TiXmlText content(text);
    content.SetCDATA(cdata);
    // The content must be in place before the element is inserted, because the node receives a
    // copy and later changes to the local child would not reach it.
    child.InsertEndChild(content);
    node->InsertEndChild(child);
}

void setChildTexts(TiXmlNode* node, const std::string& name, const std::vector<std::string>& texts, bool cdata) {
    // Elements already there are kept, so writing a list anew requires removing the old ones
    // first; an empty list adds nothing.
    for (const std::string& text : texts)
        setChildText(node, name, text, cdata, false);
}

// Measures nesting with a flat scan, because the library parses by recursion and deep nesting
// could exhaust the stack. It does not judge whether the text is well formed; that is left to the
// parser. In "<a><b/></a>" the depth rises to 1 at a, stays there for b and returns to 0.
bool withinXmlDepth(const char* text, size_t length) {
    const char* end = text + length;
    // The position after the first occurrence of the marker, or the end.
    auto skipPast = [end](const char* from, const char* marker) {
        const size_t size = std::strlen(marker);
        for (const char* p = from; p + size <= end; ++p)
            if (std::memcmp(p, marker, size) == 0)
                return p + size;
        // An unclosed comment, section or tag swallows the rest of the text, and the scan ends
        // there.
        return end;
    };
    auto startsWith = [end](const char* at, const char* marker) {
        const size_t size = std::strlen(marker);
        // The remaining length is compared first, so that memcmp does not read past the end of a
        // text that need not be NUL-terminated.
        return static_cast<size_t>(end - at) >= size && std::memcmp(at, marker, size) == 0;
    };
    int32_t depth = 0;
    const char* p = text;
    while (p < end) {
        if (*p != '<') {
            ++p;
            continue;
        }
        // Comments and CDATA have to be tested before the general "<!" case, which would stop at
        // their first '>' and count tags inside them as elements.
        if (startsWith(p, "<!--")) {
            p = skipPast(p + 4, "-->");
        } else if (startsWith(p, "<![CDATA[")) {
            p = skipPast(p + 9, "]]>");
        } else if (startsWith(p, "<?") || startsWith(p, "<!")) {
            p = skipPast(p + 2, ">");
        } else if (startsWith(p, "</")) {
            // Held at 0, since surplus closing tags would otherwise make room for deeper nesting
            // later in the text.
            if (depth > 0)
                --depth;
            p = skipPast(p + 2, ">");
        } else {
            // An opening tag: quoted values may hold '>' and '/'.
            ++p;
            char quote = 0;
            // The last character outside quotes that is not blank; it shows whether the tag closes
            // itself. In <a b='/'> it is the '=', so the slash in the value does not count.
            char last = 0;
            while (p < end && (quote || *p != '>')) {
                if (quote) {
                    if (*p == quote)
                        quote = 0;
                } else if (*p == '"' || *p == '\'') {
                    quote = *p;
                } else if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') {
                    last = *p;
                }
                ++p;
            }
            if (p < end)
                ++p;
            // A tag closing itself skips the increment. A depth of exactly MAX_XML_DEPTH is
            // accepted and one more is refused.
            if (last != '/' && ++depth > MAX_XML_DEPTH)
                return false;
        }
    }
    return true;
}

bool parseXmlText(TiXmlDocument& document, std::string_view text) {
    std::string copy;
    // The parser needs a NUL-terminated string, which a view does not promise. The added NULs also
    // keep a look beyond the end of the text inside the copy.
    copy.reserve(text.size() + XML_PARSE_PADDING);
    copy.assign(text.data(), text.size());
    copy.append(XML_PARSE_PADDING, '\0');
    const char* end = document.Parse(copy.c_str());
    // A NUL within the text ends the parse early, so such a text does not count as whole even when
    // the library reports no error.
    if (document.Error() || text.find('\0') != std::string_view::npos)
        return false;
    // The library hands back no end when its last node ends the text.
    return !end || size_t(end - copy.c_str()) >= text.size();
}

namespace {

// What loadDocument and loadWholeDocument share; whole tells whether the
// file parsed whole.
bool loadDocumentText(TiXmlDocument& document, const std::string& path, bool& whole) {
    // Set before the first exit, so the caller has a defined value on failure too.
    whole = false;
    struct stat info;
    // Directories, pipes and devices are turned away before opening; opening a pipe could block
    // until a writer appears.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::string text;
    char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, count);
    // fread returns 0 at the end of the file and on an error alike, and the error flag is gone
    // once the file is closed. A text read in part is not parsed.
    const bool readFailed = std::ferror(file) != 0;
    std::fclose(file);
    if (readFailed)
        return false;
    if (!withinXmlDepth(text.data(), text.size())) {
        log("ERROR, " + path + " is nested deeper than " + std::to_string(MAX_XML_DEPTH) + " elements");
        return false;
    }
    // CR LF and a lone CR become LF, as the library does when it reads a file
    // itself; the text checked above is the text parsed.
    size_t to = 0;
    // Rewrites the text in place; to does not pass from, so no unread character is overwritten.
    // "a\r\nb\rc" becomes "a\nb\nc".
    for (size_t from = 0; from < text.size(); ++from) {
        if (text[from] == '\r') {
            text[to++] = '\n';
            if (from + 1 < text.size() && text[from + 1] == '\n')
                ++from;
        } else {
            text[to++] = text[from];
        }
    }
    text.resize(to);
    // Drops the nodes of an earlier load. The path becomes the document's value, which warnings
    // such as warnNonFinite's print to name the file.
    document.Clear();
    document.SetValue(path);
    whole = parseXmlText(document, text);
    // Success follows the library's error state; text left unparsed without an error shows in
    // whole alone.
    return !document.Error();
}

}  // namespace

bool loadDocument(TiXmlDocument& document, const std::string& path) {
    bool whole;
    // whole is ignored, so a file with unparsed text behind its last node still loads;
    // loadWholeDocument refuses it.
    return loadDocumentText(document, path, whole);
}

bool loadWholeDocument(TiXmlDocument& document, const std::string& path) {
    bool whole;
    return loadDocumentText(document, path, whole) && whole;
}

bool parseDocument(TiXmlDocument& document, std::string_view text, const std::string& what) {
    if (!withinXmlDepth(text.data(), text.size())) {
        log("ERROR, " + what + " is nested deeper than " + std::to_string(MAX_XML_DEPTH) + " elements");
        return false;
    }
    // Unlike loading from a file, this neither clears the document first nor converts line ends,
    // and the result of parseXmlText is dropped: what counts is the library's error state.
    parseXmlText(document, text);
    return !document.Error();
}

bool saveDocumentReplacing(const TiXmlDocument& document, const std::string& path) {
    // A new file of our own: nothing that stands at a known name is written
    // through. The library reports a failed final flush as success, so every
    // step is checked before the rename.
    std::string temporary = path + ".XXXXXX";
    // mkstemp writes the chosen name into the string and creates the file with access for its
    // owner alone. It stands beside the target, which keeps the later rename within one file
    // system.
    const int descriptor = mkstemp(&temporary[0]);
    if (descriptor < 0)
        return false;
    FILE* file = fdopen(descriptor, "w");
    if (!file) {
        // While fdopen has not succeeded the descriptor is still ours to close; afterwards fclose
        // closes it.
        close(descriptor);
        std::remove(temporary.c_str());
        return false;
    }
    bool written = document.SaveFile(file);
    // The call stands left of && so that it runs even after an earlier failure; fclose in
    // particular must run to release the file. Flushing precedes fsync, which sees just what has
    // left the stream's buffer.
    written = std::fflush(file) == 0 && written;
    written = fsync(descriptor) == 0 && written;
    written = std::fclose(file) == 0 && written;
    // The rename swaps the files in one step, so a reader finds the old content or the new one,
    // not a part. On failure the target stays as it was and the temporary file is removed.
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

size_t documentBytes(const TiXmlNode& node) {
    // Adds up the node, its value, its attributes and, by recursion, its children. The recursion
    // goes as deep as the nesting, and the node passed in is counted as a heap block of its own.
    size_t bytes = heapBlock(nodeObjectBytes(node)) + heldTextBytes(node.ValueTStr());
    if (const TiXmlElement* element = node.ToElement()) {
        for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next())
            bytes += heapBlock(sizeof(TiXmlAttribute)) + heldTextBytes(attribute->NameTStr()) +
                     heldTextBytes(attribute->ValueStr());
    }
    for (const TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling())
        bytes += documentBytes(*child);
    return bytes;
}
