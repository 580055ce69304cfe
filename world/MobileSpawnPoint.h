#pragma once

#include "world/SpawnPoint.h"

class Vehicle;

// A spawn point that rides on a vehicle.
class MobileSpawnPoint : public SpawnPoint {
public:
    void setVehicle(Vehicle* vehicle) { mVehicle = vehicle; }
    Vehicle* getVehicle() const { return mVehicle; }

private:
    Vehicle* mVehicle = nullptr;
};
