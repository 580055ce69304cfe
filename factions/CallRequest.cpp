#include "factions/CallRequest.h"

namespace {
int32_t nextCallRequestId = 0;
}

CallRequest::CallRequest() : mId(nextCallRequestId++) {}

void resetCallRequestIds() {
    nextCallRequestId = 0;
}
