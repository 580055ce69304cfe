/*
 * Turns an element's number or class name into an item container type, a known name winning over
 * the number.
 */
#include "config/ContainerType.h"

#include "core/XmlUtil.h"

int32_t containerTypeFromName(const TiXmlElement* element, const std::string& numberAttribute,
                              const std::string& classAttribute) {
    int32_t type = 2;
    readIntAttribute(element, numberAttribute, type);
    // An unknown name keeps the number: 5 with "crate" stays 5.
    const std::string name = getAttribute(element, classAttribute);
    if (name == "backpack")
        type = 2;
    else if (name == "stash")
        type = 3;
    else if (name == "armory")
        type = 1;
    return type;
}
