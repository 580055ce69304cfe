#pragma once

#include <cstdint>
#include <string>

class TiXmlElement;

// The item container type an element names: the number attribute (2, the
// backpack, when absent or not an integer), unless the class attribute is
// exactly "backpack" (2), "stash" (3) or "armory" (1).
int32_t containerTypeFromName(const TiXmlElement* element, const std::string& numberAttribute,
                              const std::string& classAttribute);
