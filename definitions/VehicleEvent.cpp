/*
 * Builds the result and the trigger of one event element and gives the event both of them or
 * neither.
 */
#include "definitions/VehicleEvent.h"

#include "core/Log.h"
#include "core/XmlUtil.h"
#include "definitions/ResultReaders.h"
#include "definitions/TextHelpers.h"

#include <tinyxml.h>

bool readEventElement(const TiXmlElement* element, EventTriggerMaker makeTrigger, const char* verboseLine,
                      VehicleEvent& event) {
    const TiXmlElement* triggerElement = childElement(element, "trigger");
    const TiXmlElement* resultElement = childElement(element, "result");
    if (!triggerElement || !resultElement)
        return false;
    logVerbose(verboseLine);

    const std::string resultClass = getAttribute(resultElement, "class");
    Result* result = nullptr;
    readOtherResult(resultElement, result);
    const std::string triggerClass = getAttribute(triggerElement, "class");
    std::unique_ptr<Trigger> trigger(makeTrigger(triggerClass));
    // The result is a raw pointer until here, so the failing path below has to delete it, while a
    // trigger without a result goes with its unique_ptr. The event is written nowhere else, so on
    // false it keeps what it held.
    if (result && trigger) {
        event.result.reset(result);
        event.trigger = std::move(trigger);
        return true;
    }
    if (result)
        delete result;
    else
        log("WARNING: invalid result " + resultClass);
    if (!trigger)
        log("WARNING: invalid trigger " + triggerClass);
    return false;
}
