/*
 * Produces a ground-plane vector towards or away from a point. arriveAt, seekTo and fleeFrom store
 * the point and select a member function in mode, which compute calls each step until the target
 * is reached. The owner must be set before any of this, because offset reads its position.
 */
#include "ai/steering/MoveTarget.h"

#include "ai/SteerStatus.h"

#include <algorithm>

namespace SteeringBehaviours {

Ogre::Vector3 MoveTarget::compute(float dt) {
    if (!active || !mode)
        return Ogre::Vector3::ZERO;
    if (isTargetReached()) {
        reset();
        return Ogre::Vector3::ZERO;
    }
    return (this->*mode)(dt);
}

void MoveTarget::reset() {
    active = false;
    target = Ogre::Vector3::ZERO;
}

void MoveTarget::arriveAt(const Ogre::Vector3& point) {
    target = point;
    mode = &MoveTarget::arrive;
    active = true;
    if (isTargetReached())
        reset();
}

void MoveTarget::seekTo(const Ogre::Vector3& point) {
    target = point;
    mode = &MoveTarget::seek;
    active = true;
    if (isTargetReached())
        reset();
}

void MoveTarget::fleeFrom(const Ogre::Vector3& point) {
    target = point;
    mode = &MoveTarget::flee;
    active = true;
}

bool MoveTarget::isTargetReached() const {
    return offset().length() < arrivalDistance;
}

Ogre::Vector3 MoveTarget::offset() const {
    const Ogre::Vector3 position = owner->getPosition();
    return Ogre::Vector3(target.x - position.x, 0.0f, target.z - position.z);
}

Ogre::Vector3 MoveTarget::arrive(float dt) const {
    const Ogre::Vector3 d = offset();
    const float distance = d.length();
    // Avoids dividing by a distance of almost zero below.
    if (distance <= 0.001f)
        return d;
    const float step = owner->getMaxSpeed() * dt;
    // Full step beyond the slowing distance, proportionally less within it: a step of 2, slowing
    // distance 8 and distance 2 give 0.5.
    const float speed = std::min(step, step * distance / slowingDistance);
    return d * (speed / distance);
}

// The whole offset, not limited by speed or time as in arrive.
Ogre::Vector3 MoveTarget::seek(float) const {
    return offset();
}

Ogre::Vector3 MoveTarget::flee(float) const {
    return -offset();
}

}  // namespace SteeringBehaviours
