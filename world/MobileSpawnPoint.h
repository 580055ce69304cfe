#pragma once

#include "world/SpawnPoint.h"

class Vehicle;

// A spawn point that rides on a vehicle whose specification carries one.
class MobileSpawnPoint : public SpawnPoint {
public:
    // Soldiers appear here only while the vehicle moves slower than this.
    static constexpr float MAX_SPEED = 0.1f;

    // Without a vehicle: logs an error and answers the map's centre.
    Ogre::Vector3 getPosition() const override;
    bool isUsable() const override;
    // The vehicle's owner decides, whatever base the point stands in.
    bool isFaction(int32_t faction, int32_t baseOwner) const override;
    bool isEnabled() const override;

    void setVehicle(Vehicle* vehicle) { mVehicle = vehicle; }
    Vehicle* getVehicle() const { return mVehicle; }

private:
    Vehicle* mVehicle = nullptr;
};
