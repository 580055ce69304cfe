#pragma once

#include "ai/steering/BaseSteering.h"

#include <OgreVector.h>

namespace SteeringBehaviours {

// Goes to, or away from, a point on the ground plane. Outputs are
// movement-per-step vectors.
class MoveTarget : public BaseSteering {
public:
    // Zero while inactive or without a mode; reaching the target resets.
    virtual Ogre::Vector3 compute(float dt);
    // Keeps the arrival and slowing distances and the mode.
    void reset() override;

    // A point already within the arrival distance leaves the behaviour
    // inactive at once.
    void arriveAt(const Ogre::Vector3& point);
    void seekTo(const Ogre::Vector3& point);
    void fleeFrom(const Ogre::Vector3& point);

    // Strictly within the arrival distance on x and z; a distance of 0 is
    // never reached.
    bool isTargetReached() const;
    const Ogre::Vector3& getTarget() const { return target; }
    void setArrivalDistance(float distance) { arrivalDistance = distance; }
    float getArrivalDistance() const { return arrivalDistance; }
    void setSlowingDistance(float distance) { slowingDistance = distance; }
    float getSlowingDistance() const { return slowingDistance; }

private:
    using Mode = Ogre::Vector3 (MoveTarget::*)(float dt) const;

    Ogre::Vector3 arrive(float dt) const;
    Ogre::Vector3 seek(float dt) const;
    Ogre::Vector3 flee(float dt) const;
    // The owner-to-target offset on the ground plane.
    Ogre::Vector3 offset() const;

    Ogre::Vector3 target = Ogre::Vector3::ZERO;
    float arrivalDistance = 0.0f;
    float slowingDistance = 1.0f;
    Mode mode = nullptr;
};

}  // namespace SteeringBehaviours
