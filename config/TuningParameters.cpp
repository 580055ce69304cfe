#include "config/TuningParameters.h"

#include "core/Log.h"
#include "core/TextConverter.h"
#include "core/XmlUtil.h"

#include <OgreString.h>

#include <sstream>

namespace {

// Numbers in the stream's default form, as the content authors see them.
std::string formatNumber(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

}  // namespace

ParameterReading::ParameterReading(const TiXmlElement* element)
    : name(getAttribute(element, "class")),
      value(TextConverter::parseReal(getAttribute(element, "value"), 0.0f)),
      intValue(TextConverter::parseInt(getAttribute(element, "value"), 0)),
      low(TextConverter::parseReal(getAttribute(element, "low"), 0.0f)),
      high(TextConverter::parseReal(getAttribute(element, "high"), 0.0f)) {
    Ogre::StringUtil::toUpperCase(name);
}

void logParameterFound(const ParameterReading& reading, bool range) {
    if (!isVerbose())
        return;
    if (range) {
        logVerbose("range parameter " + reading.name + " found, low=" + formatNumber(reading.low) +
                   ", high=" + formatNumber(reading.high));
    } else {
        logVerbose("parameter " + reading.name + " found, =" + formatNumber(reading.value));
    }
}

void logParameterSkipped(const ParameterReading& reading) {
    log("WARNING, parameter " + reading.name + " skipped");
}
