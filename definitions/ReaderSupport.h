#pragma once

#include <cstdint>
#include <sstream>
#include <string>

class TiXmlElement;

// Small pieces the definition readers share.

// The value as the log shows it: the stream's default format ("0.5",
// "Vector3(1, 2, 3)", "AxisAlignedBox(min=..., max=...)").
template <class Value>
std::string printed(const Value& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// An integer attribute as a flag: non-zero is on; absent or not a number
// gives the default.
bool readIntFlag(const TiXmlElement* element, const std::string& name, bool defaultValue);
