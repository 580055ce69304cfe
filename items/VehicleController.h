#pragma once

#include "items/VehicleControl.h"

#include <OgreVector.h>

#include <cstdint>
#include <istream>
#include <sstream>

class GameServices;
class Vehicle;

// Sits in front of a vehicle: each request can be recorded into the request
// stream (what the network sends) and applied to the vehicle. A request is
// one id byte and its arguments: steer (0) a Vector3, aim turret (1) mode,
// turret and target, aux (2) and limiter (3) a bool; a byte 255 is filler.
class VehicleController : public VehicleControl {
public:
    enum RequestId : int32_t {
        REQUEST_STEER = 0,
        REQUEST_AIM_TURRET = 1,
        REQUEST_AUX_BUTTON = 2,
        REQUEST_LIMITER_BUTTON = 3
    };

    VehicleController() = default;
    virtual ~VehicleController() = default;
    VehicleController(const VehicleController&) = delete;
    VehicleController& operator=(const VehicleController&) = delete;

    // The vehicle owns the controller; neither pointer is owned here.
    void attach(GameServices* game, Vehicle* vehicle);
    GameServices* getGame() const { return game; }
    Vehicle* getVehicle() const { return vehicle; }

    // Recorded first, then applied, as the flags say.
    void steer(const Ogre::Vector3& input) override;
    void aimTurret(uint32_t mode, uint32_t turret, const Ogre::Vector3& target) override;
    void setAuxButton(bool down) override;
    void setLimiterButton(bool down) override;
    // A zero steer, applied and recorded whatever the flags say; the flags
    // are kept.
    void sendNeutralSteer();

    void setApplying(bool on) { applying = on; }
    bool isApplying() const { return applying; }
    void setRecording(bool on) { recording = on; }
    bool isRecording() const { return recording; }
    std::ostringstream& getRecordStream() { return requestStream; }
    void clearRecordStream() { requestStream.str(std::string()); }
    // Replays a request stream into the vehicle; nothing decoded is recorded
    // again and the flags are kept. The stream may come from a peer: an
    // unknown id, a request cut off by the end, a number that is not finite
    // or an aim mode above 3 ends the decoding there and gives false.
    bool decode(std::istream& in);
    // Reads the stream as decode does and applies nothing: whether decode
    // would take it whole.
    bool check(std::istream& in);

private:
    bool decodeRequest(std::istream& in, int32_t id);

    bool applying = true;
    bool recording = false;
    Vehicle* vehicle = nullptr;
    GameServices* game = nullptr;
    std::ostringstream requestStream;
};
