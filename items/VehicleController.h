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

    std::ostringstream& getRecordStream() { return requestStream; }
    void clearRecordStream() { requestStream.str(std::string()); }
    // Replays a request stream into the vehicle.
    void decode(std::istream& in);

private:
    std::ostringstream requestStream;
};
