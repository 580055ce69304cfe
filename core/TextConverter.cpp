/*
 * Turns the front of a text into integers, reals, flags, vectors and colours. Integers are added
 * up digit by digit; reals are first delimited by scanDecimal and then converted by strtod_l, so
 * the hexadecimal, nan and inf forms that strtod knows do not get through. The try functions
 * report success and leave out alone on failure, the parse functions put a default around them,
 * and the vector and colour readers split the text and run parseReal on the parts.
 */
#include "core/TextConverter.h"

#include <OgreString.h>

#include <cctype>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace TextConverter {

namespace {

// Gives the text's length when there is nothing but white space, so callers compare the index with
// the size before reading a character.
size_t skipSpace(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Scans a decimal number (sign, digits, fraction, exponent) from pos; returns
// the index after it, or pos when there is none.
size_t scanDecimal(const std::string& text, size_t pos) {
    // Digits are counted on both sides of the point together: "5." and ".5" are numbers, while "."
    // and "-" have no digit and give pos back.
    size_t i = pos;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return pos;
    // An exponent belongs to the number if a digit follows it: "2em" ends after the 2, whereas
    // "1e+5" is taken whole.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        if (e < text.size() && isDigit(text[e])) {
            while (e < text.size() && isDigit(text[e]))
                ++e;
            i = e;
        }
    }
    return i;
}

// The C locale, whatever the process's locale is.
locale_t numberLocale() {
    // Created on first use and kept for the rest of the run. With the process's own locale, one
    // that writes a decimal comma would make "1.5" read as 1.
    static locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Reads the decimal number at [begin, end) that scanDecimal accepted.
double convertDecimal(const std::string& text, size_t begin, size_t end) {
    // The copy makes the conversion stop where the scan did. For "0x10" the scan accepts "0";
    // given the full text, strtod would go on and read 16.
    std::string number = text.substr(begin, end - begin);
    return strtod_l(number.c_str(), nullptr, numberLocale());
}

}  // namespace

bool tryParseInt(const std::string& text, int32_t& out) {
    size_t i = skipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !isDigit(text[i]))
        return false;
    // Saturates: a magnitude beyond the range stays at the limit.
    const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                   : std::numeric_limits<int32_t>::max();
    // The 64-bit magnitude stays at or below 2147483648 between steps, so ten times it plus a
    // digit cannot overflow. "-2147483649" is cut back to 2147483648 and comes out as the lowest
    // int32.
    int64_t magnitude = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > limit)
            magnitude = limit;
    }
    // Negated while still 64 bits wide, as 2147483648 does not fit an int32 before the sign is
    // applied.
    out = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

bool tryParseUInt64(const std::string& text, uint64_t& out) {
    size_t i = skipSpace(text);
    if (i < text.size() && text[i] == '+')
        ++i;
    if (i >= text.size() || !isDigit(text[i]))
        return false;
    // Saturates like the signed reader.
    const uint64_t limit = std::numeric_limits<uint64_t>::max();
    uint64_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // Tested before multiplying, because the product would wrap. After 1844674407370955161 a
        // digit 5 still fits and gives the limit itself; a digit 6 saturates, and later digits
        // leave the value there.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    out = value;
    return true;
}

bool tryParseReal(const std::string& text, double& out) {
    size_t begin = skipSpace(text);
    size_t end = scanDecimal(text, begin);
    if (end == begin)
        return false;
    double value = convertDecimal(text, begin, end);
    // strtod answers infinity for a text such as "1e999"; callers get the largest finite double
    // with the same sign instead.
    if (std::isinf(value))
        value = std::copysign(std::numeric_limits<double>::max(), value);
    out = value;
    return true;
}

int32_t parseInt(const std::string& text, int32_t defaultValue) {
    int32_t value;
    return tryParseInt(text, value) ? value : defaultValue;
}

bool tryParseReal(const std::string& text, float& out) {
    double value;
    if (!tryParseReal(text, value))
        return false;
    // The range is judged on the double, before precision is lost: "1e39" gives FLT_MAX and
    // "-1e39" gives -FLT_MAX.
    out = std::fabs(value) > FLT_MAX ? std::copysign(FLT_MAX, static_cast<float>(value))
                                     : static_cast<float>(value);
    return true;
}

float parseReal(const std::string& text, float defaultValue) {
    float value;
    return tryParseReal(text, value) ? value : defaultValue;
}

bool parseBool(const std::string& text, bool defaultValue) {
    // Five characters cover the longest word, "false". Since beginnings are compared, "10" is true
    // and "note" is false; white space in front is not skipped, so " yes" gives the default.
    std::string lower = text.substr(0, 5);
    Ogre::StringUtil::toLowerCase(lower);
    auto begins = [&](const char* word) { return lower.rfind(word, 0) == 0; };
    if (begins("true") || begins("yes") || begins("1"))
        return true;
    if (begins("false") || begins("no") || begins("0"))
        return false;
    return defaultValue;
}

bool isNumber(const std::string& text) {
    double value;
    // Refuses what tryParseReal would cut to the limit: "1e39" is a double but not a number here.
    return tryParseWholeReal(text, value) && std::fabs(value) <= FLT_MAX;
}

bool tryParseWholeReal(const std::string& text, double& out) {
    size_t begin = skipSpace(text);
    size_t end = scanDecimal(text, begin);
    // The scan has to reach the end of the text, so "12abc" and "12 " both fail.
    if (end == begin || end != text.size())
        return false;
    double value = convertDecimal(text, begin, end);
    if (std::isinf(value))
        return false;
    out = value;
    return true;
}

bool tryParseWholeInt(const std::string& text, int32_t& out) {
    // This pass checks the form alone; tryParseInt then reads the value from the start. Size is no
    // reason to fail: "99999999999" succeeds with 2147483647.
    size_t i = skipSpace(text);
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const size_t digits = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    if (i == digits || i != text.size())
        return false;
    return tryParseInt(text, out);
}

namespace {

template <typename Vector, size_t N>
Vector parseComponents(const std::string& text, const Vector& defaultValue) {
    std::vector<Ogre::String> parts = Ogre::StringUtil::split(text);
    if (parts.size() != N)
        return defaultValue;
    Vector result = defaultValue;
    // Components stand on their own: "1 x 3" with a zero default gives (1, 0, 3).
    for (size_t i = 0; i < N; ++i)
        result[i] = parseReal(parts[i], defaultValue[i]);
    return result;
}

}  // namespace

Ogre::Vector2 parseVector2(const std::string& text, const Ogre::Vector2& defaultValue) {
    return parseComponents<Ogre::Vector2, 2>(text, defaultValue);
}

Ogre::Vector3 parseVector3(const std::string& text, const Ogre::Vector3& defaultValue) {
    return parseComponents<Ogre::Vector3, 3>(text, defaultValue);
}

Ogre::Vector4 parseVector4(const std::string& text, const Ogre::Vector4& defaultValue) {
    return parseComponents<Ogre::Vector4, 4>(text, defaultValue);
}

Ogre::ColourValue parseColourValue(const std::string& text, const Ogre::ColourValue& defaultValue) {
    std::vector<Ogre::String> parts = Ogre::StringUtil::split(text);
    if (parts.size() != 3 && parts.size() != 4)
        return defaultValue;
    // With three parts alpha is 1 whatever the default's alpha is; the default's alpha counts when
    // a fourth part is there but is not a number.
    Ogre::ColourValue result(parseReal(parts[0], defaultValue.r), parseReal(parts[1], defaultValue.g),
                             parseReal(parts[2], defaultValue.b), 1.0f);
    if (parts.size() == 4)
        result.a = parseReal(parts[3], defaultValue.a);
    return result;
}

}  // namespace TextConverter
