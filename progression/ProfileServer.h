#pragma once

namespace ProfileServer {

// The client of the profile web service.
class Client;

// On the main thread: completes a finished task and starts the next queued
// one.
void pump(float dt);

}  // namespace ProfileServer
