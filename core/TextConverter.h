#pragma once

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <cstdint>
#include <string>

// The lenient number reading that console commands, XML attribute readers,
// map descriptions and start-up words share. A text counts when it begins
// (after white space) with a decimal number; what follows is ignored, so
// "12abc" reads 12. Decimal only: "010" reads 10 and "0x10" reads 0; "nan"
// and "inf" are not numbers. Values beyond the type's range stop at its
// limit instead of wrapping. Floats are written with
// Ogre::StringConverter::toString, six significant digits.
namespace TextConverter {

// True when the text begins with an integer; out receives it.
bool tryParseInt(const std::string& text, int32_t& out);
// True when the text begins with an unsigned decimal integer (64-bit ids);
// out receives it. A sign "-" is not an unsigned number.
bool tryParseUInt64(const std::string& text, uint64_t& out);
// True when the text begins with a number; out receives it.
bool tryParseReal(const std::string& text, double& out);
// Read in double precision, stored within the range of a float.
bool tryParseReal(const std::string& text, float& out);

// The leading number of the text, or the default when it has none.
int32_t parseInt(const std::string& text, int32_t defaultValue = 0);
float parseReal(const std::string& text, float defaultValue = 0.0f);
// True for a text beginning with true, yes or 1, false for one beginning
// with false, no or 0 (any case); otherwise the default.
bool parseBool(const std::string& text, bool defaultValue = false);

// True when the whole text (after leading white space) is one decimal
// number within the range of a float.
bool isNumber(const std::string& text);
// True when the whole text (after leading white space) is one decimal
// number within the range of a double; out receives it.
bool tryParseWholeReal(const std::string& text, double& out);
// True when the whole text (after leading white space) is one decimal
// integer, a sign allowed; out receives it, stopped at the type's limits.
bool tryParseWholeInt(const std::string& text, int32_t& out);

// Blank-separated components. A text with another number of parts gives the
// default; a part that is not a number keeps that component's default.
Ogre::Vector2 parseVector2(const std::string& text, const Ogre::Vector2& defaultValue = Ogre::Vector2::ZERO);
Ogre::Vector3 parseVector3(const std::string& text, const Ogre::Vector3& defaultValue = Ogre::Vector3::ZERO);
Ogre::Vector4 parseVector4(const std::string& text, const Ogre::Vector4& defaultValue = Ogre::Vector4::ZERO);
// Red, green, blue and an optional alpha (1 when left out).
Ogre::ColourValue parseColourValue(const std::string& text,
                                   const Ogre::ColourValue& defaultValue = Ogre::ColourValue::Black);

}  // namespace TextConverter
