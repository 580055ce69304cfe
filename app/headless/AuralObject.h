#pragma once

namespace Aural {

// A sound source attached to a game object (a vehicle's engine). Silent on
// the dedicated server.
class Object {
public:
    virtual ~Object() = default;
    virtual void setPosition(float, float, float) {}
    virtual void setLoudness(float) {}
};

}  // namespace Aural
