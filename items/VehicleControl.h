#pragma once

#include <OgreVector.h>

#include <cstdint>

// What drives a vehicle: soldiers, the AI and the network's replayed
// requests all steer through this, usually by way of the vehicle's
// controller.
class VehicleControl {
public:
    // x steers (-1..1), z is the throttle; y is not used.
    virtual void steer(const Ogre::Vector3& input) = 0;
    // Mode 0 aims and fires, 1 aims, 2 rests, 3 lets go of the turret.
    virtual void aimTurret(uint32_t mode, uint32_t turret, const Ogre::Vector3& target) = 0;
    virtual void setAuxButton(bool down) = 0;
    virtual void setLimiterButton(bool down) = 0;

protected:
    // Not deleted through this interface.
    ~VehicleControl() = default;
};
