#pragma once

namespace Network {

// The game's end of a network session (server or client).
class Host {
public:
    virtual ~Host() = default;

    virtual void update(float dt);
    // True once a client's connection has ended.
    virtual bool isTerminated() const;
    virtual void sendFrameState();
    virtual void sendInteractionStreams();
};

}  // namespace Network
