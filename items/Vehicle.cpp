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

void Vehicle::setSlotCharacter(int32_t seat, Character* character) {
    if (seat >= 0 && seat < getSeatCount())
        mSlots[size_t(seat)].occupant = character;
}

Character* Vehicle::getSlotCharacter(int32_t seat) const {
    return seat >= 0 && seat < getSeatCount() ? mSlots[size_t(seat)].occupant : nullptr;
}

Character* Vehicle::getDriver() const {
    for (const VehicleSlot& slot : mSlots) {
        if (slot.type == VehicleSlot::DRIVER)
            return slot.hasPerson() ? slot.occupant : nullptr;
    }
    return nullptr;
}
