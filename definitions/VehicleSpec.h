#pragma once

#include "definitions/VehicleEvent.h"

#include <cstdint>
#include <vector>

// The definition of a kind of vehicle.
class VehicleSpec {
public:
    VehicleSpec() = default;
    VehicleSpec(const VehicleSpec&) = delete;
    VehicleSpec& operator=(const VehicleSpec&) = delete;

    // Events in definition order.
    std::vector<VehicleEvent> events;
    // Soldiers its owner faction may field more while it stands ready.
    int32_t soldier_capacity_offset = 0;
};
