#include "items/VehicleController.h"

#include "core/BinaryStream.h"
#include "core/Log.h"
#include "core/RequestStream.h"
#include "items/Vehicle.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The highest aim mode a turret knows: it lets go of the turret.
const uint32_t MAX_AIM_MODE = 3;

bool finiteRequestVector(const Ogre::Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

void VehicleController::attach(GameServices* newGame, Vehicle* newVehicle) {
    game = newGame;
    vehicle = newVehicle;
}

void VehicleController::steer(const Ogre::Vector3& input) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_STEER);
        writeVector3(requestStream, input);
    }
    if (applying && vehicle)
        vehicle->steer(input);
}

void VehicleController::aimTurret(uint32_t mode, uint32_t turret, const Ogre::Vector3& target) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_AIM_TURRET);
        writeUInt32(requestStream, mode);
        writeUInt32(requestStream, turret);
        writeVector3(requestStream, target);
    }
    if (applying && vehicle)
        vehicle->aimTurret(mode, turret, target);
}

void VehicleController::setAuxButton(bool down) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_AUX_BUTTON);
        writeBool(requestStream, down);
    }
    if (applying && vehicle)
        vehicle->setAuxButton(down);
}

void VehicleController::setLimiterButton(bool down) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_LIMITER_BUTTON);
        writeBool(requestStream, down);
    }
    if (applying && vehicle)
        vehicle->setLimiterButton(down);
}

void VehicleController::sendNeutralSteer() {
    const bool savedApplying = applying;
    const bool savedRecording = recording;
    applying = true;
    recording = true;
    steer(Ogre::Vector3::ZERO);
    applying = savedApplying;
    recording = savedRecording;
}

bool VehicleController::decode(std::istream& in) {
    return RequestStream::decode(in, applying, recording,
                                 [this](std::istream& stream, int32_t id) { return decodeRequest(stream, id); });
}

bool VehicleController::decodeRequest(std::istream& in, int32_t id) {
    switch (id) {
    case REQUEST_STEER: {
        Ogre::Vector3 input = Ogre::Vector3::ZERO;
        readVector3(in, input, false);
        if (in.fail() || !finiteRequestVector(input))
            return false;
        input.x = std::max(-1.0f, std::min(1.0f, input.x));
        steer(input);
        return true;
    }
    case REQUEST_AIM_TURRET: {
        uint32_t mode = MAX_AIM_MODE;
        uint32_t turret = uint32_t(-1);
        Ogre::Vector3 target = Ogre::Vector3::ZERO;
        readUInt32(in, mode, false);
        readUInt32(in, turret, false);
        readVector3(in, target, false);
        if (in.fail() || !finiteRequestVector(target) || mode > MAX_AIM_MODE)
            return false;
        aimTurret(mode, turret, target);
        return true;
    }
    case REQUEST_AUX_BUTTON:
    case REQUEST_LIMITER_BUTTON: {
        bool down = false;
        readBool(in, down, false);
        if (in.fail())
            return false;
        if (id == REQUEST_AUX_BUTTON)
            setAuxButton(down);
        else
            setLimiterButton(down);
        return true;
    }
    default:
        log("ERROR, unknown input request id, " + std::to_string(id));
        return false;
    }
}
