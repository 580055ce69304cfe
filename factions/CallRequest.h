#pragma once

#include <cstdint>

// A radio call a faction has asked for, waiting to strike.
class CallRequest {
public:
    // Takes the next id of the process-wide counter.
    CallRequest();
    virtual ~CallRequest() = default;
    CallRequest(const CallRequest&) = delete;
    CallRequest& operator=(const CallRequest&) = delete;

    int32_t getId() const { return mId; }

private:
    int32_t mId;
};

// Ids count the requests made since the game was constructed.
void resetCallRequestIds();
