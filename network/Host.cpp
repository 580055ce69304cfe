#include "network/Host.h"

namespace Network {

void Host::update(float) {}
bool Host::isTerminated() const { return false; }
void Host::sendFrameState() {}
void Host::sendInteractionStreams() {}

}  // namespace Network
