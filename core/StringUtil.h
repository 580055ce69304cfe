#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

// True when the prefix is not empty and the text, lower-cased, begins with
// it. The prefix is compared as given, so callers write it in lower case.
// The content listing's forms, which server and clients must write alike: a
// number as the standard stream writes it by default (6 significant digits,
// shortest general notation: 0.1, 25, 1e-05), a flag as "true" or "false".
void appendListingNumber(std::string& text, float value);
void appendListingFlag(std::string& text, bool value);

bool startsWith(const std::string& text, const std::string& prefix);
// The text after the first occurrence of the separator (the whole text when
// it has none), trimmed of blanks, tabs and carriage returns at both ends.
std::string textAfter(const std::string& text, char separator);
std::string valueAfterEquals(const std::string& text);
// The text without blanks, tabs and carriage returns at either end.
std::string trimBlanks(const std::string& text);

// The whole text must be the plain decimal writing of an int32 other than
// -2147483648 ("05", "+5" and " 5" are refused). out is written in every
// case: the leading number, or -2147483648 when there is none.
bool parseIntStrict(const std::string& text, int32_t& out);
// The whole text must be a number and hold no blank; out is untouched when
// the text is not a number at all.
bool parseRealStrict(const std::string& text, float& out);
// True when the text is two, three or four blank-separated parts of which
// some are numbers.
bool isVectorText(const std::string& text);

std::string latin1ToUtf8(const std::string& text);
// The text as the console and the log show it: every control character
// (below 0x20, and 0x7F) is a '?'. Names come from players, and a terminal
// would act on the escapes, returns and NULs they may hold.
std::string printableText(const std::string& text);
// Every occurrence of the marker, left to right; a replacement that holds
// the marker is not expanded again. An empty marker changes nothing.
void replaceAll(std::string& text, const std::string& marker, const std::string& replacement);
// The trimmed text without the characters * ? | \ / " : < > and the full
// stop; the fallback when nothing is left.
std::string stripFileNameCharacters(const std::string& text, const std::string& fallback);
// The components rounded to whole numbers, separated by blanks.
std::string vector3ToIntText(const Ogre::Vector3& v);
// "Vector3(x, y, z)" with 8 significant digits, as log lines name positions.
std::string vector3Text(const Ogre::Vector3& v);
// The object's address, as log lines identify objects within a run.
std::string addressText(const void* object);
// A float in the stream's default form (six significant digits), as content
// authors read numbers in log lines.
std::string floatText(float value);
bool containsAny(const std::vector<int32_t>& a, const std::vector<int32_t>& b);
