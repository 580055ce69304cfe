/*
 * Answers spawn point questions from the state of a bound vehicle, read afresh on each call, so
 * the point moves and changes hands with it.
 */
#include "world/MobileSpawnPoint.h"

#include "core/Log.h"
#include "definitions/VehicleSpec.h"
#include "items/Vehicle.h"

Ogre::Vector3 MobileSpawnPoint::getPosition() const {
    if (!mVehicle) {
        log("ERROR: mobile spawn point, no vehicle bound");
        return Ogre::Vector3(512.0f, 0.0f, 512.0f);
    }
    Ogre::Vector3 offset = Ogre::Vector3::ZERO;
    if (const VehicleSpec* spec = mVehicle->getSpec())
        offset = spec->spawnPointOffset;
    // The offset is in the vehicle's own axes: (0, 0, -3) on a vehicle turned 90 degrees about y
    // lands at (-3, 0, 0) from it.
    return mVehicle->getPosition() + mVehicle->getOrientation() * offset;
}

bool MobileSpawnPoint::isUsable() const {
    return mVehicle && mVehicle->isActive() && !mVehicle->isBroken() &&
           mVehicle->getVelocity().length() < MAX_SPEED && !mVehicle->isLocked() &&
           mVehicle->getHolderId() == mVehicle->getOwnerId();
}

bool MobileSpawnPoint::isFaction(int32_t faction, int32_t) const {
    return mVehicle && mVehicle->isActive() && mVehicle->getOwnerId() == faction;
}

bool MobileSpawnPoint::isEnabled() const {
    // Enabled without a vehicle, though isUsable and isFaction are then false.
    if (!mVehicle)
        return true;
    const VehicleSpec* spec = mVehicle->getSpec();
    return !(spec && spec->player_only);
}
