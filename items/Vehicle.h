#pragma once

#include <cstdint>

// A vehicle's id is the running vehicle id counter's value when it is made.
// The game's constructor sets the counter back to 0.
void resetVehicleIdCounter();
// The id the next vehicle gets.
int32_t getVehicleIdCounter();
