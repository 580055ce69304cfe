#pragma once

#include <memory>
#include <string>

#include "definitions/Result.h"
#include "definitions/Trigger.h"

// One event of a vehicle or static object definition: when (trigger) and
// what (result), both owned.
struct VehicleEvent {
    std::string key;
    std::unique_ptr<Trigger> trigger;
    std::unique_ptr<Result> result;
};
