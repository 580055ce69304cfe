#include "items/Vehicle.h"

#include "definitions/VehicleSpec.h"
#include "soldiers/Character.h"

#include <algorithm>
#include <stdexcept>
#include <string>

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

Ogre::Vector3 Vehicle::getGroundCorner(int32_t index) const {
    index = std::max(0, std::min(index, 3));
    const Ogre::AxisAlignedBox& box = mCharacterCollisionBox;
    const Ogre::Vector3 low = box.isFinite() ? box.getMinimum() : Ogre::Vector3::ZERO;
    const Ogre::Vector3 high = box.isFinite() ? box.getMaximum() : Ogre::Vector3::ZERO;
    const Ogre::Vector3 local((index & 1) ? high.x : low.x, 0.0f, (index & 2) ? high.z : low.z);
    return mPosition + mOrientation * local;
}

void Vehicle::setSlotCharacter(int32_t seat, Character* character) {
    if (seat >= 0 && seat < getSeatCount())
        mSlots[size_t(seat)].occupant = character;
}

Character* Vehicle::getSlotCharacter(int32_t seat) const {
    return seat >= 0 && seat < getSeatCount() ? mSlots[size_t(seat)].occupant : nullptr;
}

int32_t Vehicle::getOccupantFaction(int32_t defaultFaction) const {
    for (const VehicleSlot& slot : mSlots) {
        if (slot.hasPerson())
            return slot.occupant->getFactionId();
    }
    return defaultFaction;
}

Character* Vehicle::getDriver() const {
    for (const VehicleSlot& slot : mSlots) {
        if (slot.type == VehicleSlot::DRIVER)
            return slot.hasPerson() ? slot.occupant : nullptr;
    }
    return nullptr;
}

Character* Vehicle::getGunnerOfTurret(int32_t turret) const {
    if (turret < 0 || !mSpec || size_t(turret) >= mSpec->turrets.size())
        return nullptr;
    for (const VehicleSlot& slot : mSlots) {
        if (slot.type != VehicleSlot::GUNNER ||
            std::find(slot.turrets.begin(), slot.turrets.end(), turret) == slot.turrets.end())
            continue;
        return slot.hasPerson() ? slot.occupant : nullptr;
    }
    return nullptr;
}

bool Vehicle::hasGunner() const {
    for (const VehicleSlot& slot : mSlots) {
        if (slot.type == VehicleSlot::GUNNER && slot.hasPerson())
            return true;
    }
    return false;
}

bool Vehicle::isFull() const {
    for (const VehicleSlot& slot : mSlots) {
        if (!slot.occupant)
            return false;
    }
    return true;
}

Ogre::Vector3 Vehicle::getSlotPosition(int32_t seat) const {
    if (seat < 0 || seat >= getSeatCount())
        return mPosition;
    return mPosition + mOrientation * mSlots[size_t(seat)].position;
}

// Seats on a turret sit in the vehicle's frame until the turret chain turns
// them.
Ogre::Vector3 Vehicle::getSeatPosition(int32_t seat) const {
    if (seat < 0 || seat >= getSeatCount())
        return mPosition;
    return mPosition + mOrientation * mSlots[size_t(seat)].seated.position;
}

Ogre::Quaternion Vehicle::getSeatOrientation(int32_t seat) const {
    (void)seat;
    return mOrientation;
}

Ogre::Vector3 Vehicle::getSlotDirection(int32_t seat) const {
    if (seat < 0 || seat >= getSeatCount())
        return mOrientation * Ogre::Vector3::UNIT_Z;
    return (mOrientation * mSlots[size_t(seat)].seated.rotation) * Ogre::Vector3::UNIT_Z;
}

Ogre::Vector3 Vehicle::getSlotExitDirection(int32_t seat) const {
    if (seat == -1)
        return mOrientation * Ogre::Vector3::UNIT_Z;
    if (seat < 0 || seat >= getSeatCount())
        throw std::out_of_range("vehicle seat " + std::to_string(seat));
    return (mOrientation * mSlots[size_t(seat)].leaving.rotation) * Ogre::Vector3::UNIT_Z;
}

void Vehicle::startAiPickPrevention() {
    if (mSpec && mSpec->hasDriverSlot)
        mAiPickPreventionTimer = mSpec->ai_pick_prevention_time;
}
