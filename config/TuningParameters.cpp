/*
 * Turns a parameter element into a ParameterReading and writes the log lines for it. The value is
 * converted both as a float and as an integer, so the kind of the record's member need not be
 * known while reading.
 */
#include "config/TuningParameters.h"

#include "core/Log.h"
#include "core/StringUtil.h"
#include "core/TextConverter.h"
#include "core/XmlUtil.h"

#include <OgreString.h>

ParameterReading::ParameterReading(const TiXmlElement* element)
    : name(getAttribute(element, "class")),
      value(TextConverter::parseReal(getAttribute(element, "value"), 0.0f)),
      intValue(TextConverter::parseInt(getAttribute(element, "value"), 0)),
      low(TextConverter::parseReal(getAttribute(element, "low"), 0.0f)),
      high(TextConverter::parseReal(getAttribute(element, "high"), 0.0f)) {
    // applyTuningParameter compares names exactly, so the names in its tables must be upper case.
    Ogre::StringUtil::toUpperCase(name);
}

void logParameterFound(const ParameterReading& reading, bool range) {
    // Leaves before any text is built when verbose logging is off.
    if (!isVerbose())
        return;
    if (range) {
        logVerbose("range parameter " + reading.name + " found, low=" + floatText(reading.low) +
                   ", high=" + floatText(reading.high));
    } else {
        logVerbose("parameter " + reading.name + " found, =" + floatText(reading.value));
    }
}

void logParameterSkipped(const ParameterReading& reading) {
    log("WARNING, parameter " + reading.name + " skipped");
}
