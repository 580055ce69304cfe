/*
 * Seeds the integer with the default before reading, so an attribute that gives no number leaves
 * the default standing.
 */
#include "definitions/ReaderSupport.h"

#include "core/XmlUtil.h"

bool readIntFlag(const TiXmlElement* element, const std::string& name, bool defaultValue) {
    int32_t value = defaultValue ? 1 : 0;
    readIntAttribute(element, name, value);
    return value != 0;
}
