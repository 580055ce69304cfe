#pragma once

#include <memory>
#include <string>

#include "definitions/Result.h"
#include "definitions/Trigger.h"

class TiXmlElement;

// One event of a vehicle or static object definition: when (trigger) and
// what (result), both owned.
struct VehicleEvent {
    std::string key;
    std::unique_ptr<Trigger> trigger;
    std::unique_ptr<Result> result;
};

// The trigger class of an event as a new trigger (logging its kind), or null
// for a class the definition does not know.
using EventTriggerMaker = Trigger* (*)(const std::string& className);

// The trigger and result of an event element into the event: true when both
// were built. Without a trigger or result child nothing is logged; otherwise
// the verbose line first, then a missing result logs "WARNING: invalid result
// <class>" and a missing trigger "WARNING: invalid trigger <class>", and the
// half that was built is deleted.
bool readEventElement(const TiXmlElement* element, EventTriggerMaker makeTrigger, const char* verboseLine,
                      VehicleEvent& event);
