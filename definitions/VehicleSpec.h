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
    // Faster than this (units per second; negative: never) runs soldiers
    // over, in all or along the contact normal.
    float max_character_collision_speed = 9.0f;
    float max_character_collision_speed_on_normal = -1.0f;
};
