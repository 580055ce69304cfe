#pragma once

class SteerStatus;

namespace SteeringBehaviours {

// One movement behaviour of an AI mover: its owner is seen only through
// SteerStatus; the caller decides from the active flag whether to run it.
class BaseSteering {
public:
    BaseSteering() = default;
    virtual ~BaseSteering() = default;
    BaseSteering(const BaseSteering&) = delete;
    BaseSteering& operator=(const BaseSteering&) = delete;

    virtual void reset() { active = false; }

    void setOwner(SteerStatus* status) { owner = status; }
    SteerStatus* getOwner() const { return owner; }
    bool isActive() const { return active; }
    void setActive(bool on) { active = on; }
    void activate() { active = true; }

protected:
    SteerStatus* owner = nullptr;
    bool active = false;
};

}  // namespace SteeringBehaviours
