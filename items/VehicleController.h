#pragma once

#include <istream>
#include <sstream>

// Sits in front of a vehicle: each request can be recorded into the request
// stream (what the network sends) and applied to the vehicle.
class VehicleController {
public:
    VehicleController() = default;
    virtual ~VehicleController() = default;
    VehicleController(const VehicleController&) = delete;
    VehicleController& operator=(const VehicleController&) = delete;

    void setApplying(bool on) { applying = on; }
    bool isApplying() const { return applying; }
    void setRecording(bool on) { recording = on; }
    bool isRecording() const { return recording; }
    std::ostringstream& getRecordStream() { return requestStream; }
    void clearRecordStream() { requestStream.str(std::string()); }
    // Replays a request stream into the vehicle.
    void decode(std::istream& in);

private:
    bool applying = true;
    bool recording = false;
    std::ostringstream requestStream;
};
