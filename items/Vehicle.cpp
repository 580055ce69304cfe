#include "items/Vehicle.h"

namespace {
int32_t nextVehicleId = 0;
}

void resetVehicleIdCounter() {
    nextVehicleId = 0;
}

int32_t getVehicleIdCounter() {
    return nextVehicleId;
}
