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

Vehicle::Vehicle() : mId(nextVehicleId++) {}

void Vehicle::setBox(const Ogre::AxisAlignedBox& box, const Ogre::Matrix4& inverseTransform) {
    mBox = box;
    mInverseTransform = inverseTransform;
}

Character* Vehicle::getDriver() const {
    for (const VehicleSlot& slot : mSlots) {
        if (slot.type == VehicleSlot::DRIVER)
            return slot.hasPerson() ? slot.occupant : nullptr;
    }
    return nullptr;
}
