#pragma once

#include <cstdint>
#include <string>

namespace Network {

// The game's network end, a server or a client.
class Host {
public:
    Host() = default;
    virtual ~Host() = default;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Services the connection on the game's 30 Hz step.
    virtual void update(float dt) { (void)dt; }
    // True once a client's connection has ended.
    virtual bool isTerminated() const { return false; }
    // Sends the state of this step's frame to the peers.
    virtual void sendFrameState() {}
    // The host's own machine id; a server is machine 0.
    virtual int32_t getMachineId() const { return 0; }
    // Sends each client its recorded interaction events and empties them.
    virtual void sendInteractionStreams() {}
    // A server sends every client the whole world state.
    virtual void sendCompleteSync() {}
    // A server disconnects the machine with the kick reason.
    virtual void kick(int machineId, const std::string& message) {
        (void)machineId;
        (void)message;
    }
};

}  // namespace Network
