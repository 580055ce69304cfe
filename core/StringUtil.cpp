/*
 * Stateless text helpers: trimming, strict number checks, replacement, and the forms in which
 * numbers, vectors and names reach logs, listings and files. The strict parsers and isVectorText
 * hand the text to the lenient TextConverter with a marker value as default, then examine what
 * comes back to tell success from failure. Results are returned by value or written into the
 * caller's string, so the order of calls does not matter.
 */
#include "core/StringUtil.h"

#include "core/MathUtil.h"
#include "core/TextConverter.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstring>
#include <iomanip>
#include <limits>
#include <sstream>

std::string trimBlanks(const std::string& text) {
    const char* blanks = " \t\r";
    size_t first = text.find_first_not_of(blanks);
    // A text of nothing but blanks has no first character to keep; without this exit substr would
    // be given npos as its start and throw.
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

void appendListingNumber(std::string& text, float value) {
    std::ostringstream stream;
    stream << value;
    text += stream.str();
}

void appendListingFlag(std::string& text, bool value) { text += value ? "true" : "false"; }

bool startsWith(const std::string& text, const std::string& prefix) {
    if (prefix.empty() || text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        // The detour through unsigned char is needed because tolower is undefined for negative
        // values other than EOF, which bytes from 0x80 up can be in a signed char.
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        if (c != prefix[i])
            return false;
    }
    return true;
}

std::string textAfter(const std::string& text, char separator) {
    size_t at = text.find(separator);
    if (at == std::string::npos)
        return trimBlanks(text);
    return trimBlanks(text.substr(at + 1));
}

std::string valueAfterEquals(const std::string& text) { return textAfter(text, '='); }

bool parseIntStrict(const std::string& text, int32_t& out) {
    const int32_t notANumber = std::numeric_limits<int32_t>::min();
    out = TextConverter::parseInt(text, notANumber);
    // Printing the value back refuses what the lenient reader lets through: "05" prints as "5",
    // "12abc" as "12", and "9999999999", stopped at the limit, as "2147483647".
    return out != notANumber && std::to_string(out) == text;
}

bool parseRealStrict(const std::string& text, float& out) {
    if (!TextConverter::isNumber(text))
        return false;
    out = TextConverter::parseReal(text, FLT_MIN);
    // FLT_MIN is the smallest positive normal float, so zero and negative numbers do not collide
    // with the marker. The search for a blank refuses " 5", which isNumber accepts.
    return out != FLT_MIN && text.find(' ') == std::string::npos;
}

bool isVectorText(const std::string& text) {
    // A parser returns its default untouched unless the part count fits, so a difference from the
    // marker means some part was read. "1 x" gives (1, FLT_MIN) and counts; "5" has one part and
    // fits none of the three.
    const Ogre::Vector4 unset(FLT_MIN, FLT_MIN, FLT_MIN, FLT_MIN);
    Ogre::Vector2 v2 = TextConverter::parseVector2(text, Ogre::Vector2(FLT_MIN, FLT_MIN));
    Ogre::Vector3 v3 = TextConverter::parseVector3(text, Ogre::Vector3(FLT_MIN, FLT_MIN, FLT_MIN));
    Ogre::Vector4 v4 = TextConverter::parseVector4(text, unset);
    return v2 != Ogre::Vector2(FLT_MIN, FLT_MIN) || v3 != Ogre::Vector3(FLT_MIN, FLT_MIN, FLT_MIN) ||
           v4 != unset;
}

void replaceAll(std::string& text, const std::string& marker, const std::string& replacement) {
    if (marker.empty())
        return;
    // The search resumes behind the inserted text, which ends the loop even if the replacement
    // holds the marker: "a" to "aa" turns "aba" into "aabaa".
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + replacement.size()))
        text.replace(at, marker.size(), replacement);
}

std::string printableText(const std::string& text) {
    std::string shown = text;
    for (char& c : shown) {
        // In a signed char the bytes from 0x80 up would compare below 0x20, and accented letters
        // would turn into '?'.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            c = '?';
    }
    return shown;
}

std::string latin1ToUtf8(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            result += c;
        } else {
            // The top two bits go into the lead byte and the low six into the second: 0xE9 becomes
            // 0xC3 0xA9.
            result += static_cast<char>(0xC0 | (b >> 6));
            result += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return result;
}

std::string stripFileNameCharacters(const std::string& text, const std::string& fallback) {
    static const char* removed = "*?|\\/\":<>.";
    std::string result = trimBlanks(text);
    // NUL is tested apart because strchr also finds the terminator of its list and would report it
    // as a character to remove.
    result.erase(std::remove_if(result.begin(), result.end(),
                                [](char c) { return c != '\0' && std::strchr(removed, c); }),
                 result.end());
    return result.empty() ? fallback : result;
}

std::string vector3ToIntText(const Ogre::Vector3& v) {
    return std::to_string(roundToNearest(v.x)) + " " + std::to_string(roundToNearest(v.y)) + " " +
           std::to_string(roundToNearest(v.z));
}

std::string vector3Text(const Ogre::Vector3& v) {
    std::ostringstream text;
    text << std::setprecision(8) << "Vector3(" << v.x << ", " << v.y << ", " << v.z << ")";
    return text.str();
}

std::string addressText(const void* object) {
    std::ostringstream text;
    text << object;
    return text.str();
}

std::string floatText(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

bool containsAny(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
    // Compares pair by pair, so the cost is the product of the two sizes; an empty list on either
    // side gives false.
    return std::any_of(a.begin(), a.end(),
                       [&](int32_t value) { return std::find(b.begin(), b.end(), value) != b.end(); });
}
