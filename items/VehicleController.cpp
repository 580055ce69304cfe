/*
 * Puts a recording layer between whoever drives and the vehicle. Each setter writes its request to
 * requestStream while recording is on, then passes the call on while applying is on and a vehicle
 * is attached. Incoming bytes come back through the same setters: decode and check hand each
 * request id to decodeRequest, which reads the arguments and makes the call. One field template
 * per request serves both the writer and the reader, so the two cannot disagree on field order.
 */
#include "items/VehicleController.h"

#include "core/Log.h"
#include "core/RequestStream.h"
#include "items/ControlRequestFields.h"
#include "items/Vehicle.h"
#include "soldiers/Character.h"

#include <algorithm>
#include <string>

namespace {

// The highest aim mode a turret knows: it lets go of the turret.
const uint32_t MAX_AIM_MODE = 3;

// Each request's fields in stream order, listed once: the setters write
// them and decodeRequest reads them. V is a ControlRequestWriter or a
// ControlRequestReader; the values are the caller's, const when written.

template <typename V, typename Vector>
void steerRequestFields(V& v, Vector& input) {
    v.vec3(input);
}

// Reordering these fields changes the stream format for writing and reading at once, so both ends
// of a connection need the same order.
template <typename V, typename Number, typename Vector>
void aimTurretRequestFields(V& v, Number& mode, Number& turret, Vector& target) {
    v.u32(mode);
    v.u32(turret);
    v.vec3(target);
}

template <typename V, typename Flag>
void buttonRequestFields(V& v, Flag& down) {
    v.flag(down);
}

}  // namespace

// Until this has run, vehicle is null: the setters can still record but have nothing to apply to.
void VehicleController::attach(GameServices* newGame, Vehicle* newVehicle) {
    game = newGame;
    vehicle = newVehicle;
}

void VehicleController::steer(const Ogre::Vector3& input) {
    if (recording) {
        ControlRequestWriter write(requestStream, REQUEST_STEER);
        steerRequestFields(write, input);
    }
    if (applying && vehicle)
        vehicle->steer(input);
}

void VehicleController::aimTurret(uint32_t mode, uint32_t turret, const Ogre::Vector3& target) {
    if (recording) {
        ControlRequestWriter write(requestStream, REQUEST_AIM_TURRET);
        aimTurretRequestFields(write, mode, turret, target);
    }
    if (applying && vehicle)
        vehicle->aimTurret(mode, turret, target);
}

void VehicleController::setAuxButton(bool down) {
    if (recording) {
        ControlRequestWriter write(requestStream, REQUEST_AUX_BUTTON);
        buttonRequestFields(write, down);
    }
    if (applying && vehicle)
        vehicle->setAuxButton(down);
}

void VehicleController::setLimiterButton(bool down) {
    if (recording) {
        ControlRequestWriter write(requestStream, REQUEST_LIMITER_BUTTON);
        buttonRequestFields(write, down);
    }
    if (applying && vehicle)
        vehicle->setLimiterButton(down);
}

// Goes through steer so that the stop takes the same path as any other steering. steer consults
// both flags, so both are forced on for the call and put back afterwards.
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

bool VehicleController::check(std::istream& in) {
    return RequestStream::decode(
        in, applying, recording, [this](std::istream& stream, int32_t id) { return decodeRequest(stream, id); },
        false);
}

// Gives true only for a request that was read whole and handed to its setter. The cases test
// accepted before using a value, so a half-read request does not reach the vehicle.
bool VehicleController::decodeRequest(std::istream& in, int32_t id) {
    ControlRequestReader read(in, game);
    switch (id) {
    case REQUEST_STEER: {
        Ogre::Vector3 input = Ogre::Vector3::ZERO;
        steerRequestFields(read, input);
        if (!read.accepted())
            return false;
        // A finite number can still be out of range: an x of 1.7 becomes 1 and -3 becomes -1.
        input.x = std::max(-1.0f, std::min(1.0f, input.x));
        steer(input);
        return true;
    }
    case REQUEST_AIM_TURRET: {
        uint32_t mode = MAX_AIM_MODE;
        uint32_t turret = uint32_t(-1);
        Ogre::Vector3 target = Ogre::Vector3::ZERO;
        aimTurretRequestFields(read, mode, turret, target);
        // Mode 3 passes and mode 4 is refused: an unknown mode drops the request, where steering
        // is clamped instead.
        if (!read.accepted() || mode > MAX_AIM_MODE)
            return false;
        aimTurret(mode, turret, target);
        return true;
    }
    case REQUEST_AUX_BUTTON:
    case REQUEST_LIMITER_BUTTON: {
        bool down = false;
        buttonRequestFields(read, down);
        if (!read.accepted())
            return false;
        if (id == REQUEST_AUX_BUTTON)
            setAuxButton(down);
        else
            setLimiterButton(down);
        return true;
    }
    default: {
        // The bytes came from outside (a driver's client, or the server to
        // a client): their sender's fault, not this program's.
        const Character* driver = vehicle ? vehicle->getDriver() : nullptr;
        log("WARNING, unknown input request id, " + std::to_string(id) +
            (driver ? " of machine " + std::to_string(driver->getPlayerId()) : std::string()));
        return false;
    }
    }
}
