#pragma once

#include "ai/SteerStatus.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

namespace TestSupport {

// The AI's steering update interval.
constexpr float DT = 0.09f;

// A soldier-sized mover for the steering behaviours: radius 0.3, top speed
// 3.0, facing +z; position, velocity and forward are set by the test.
class SteerMover : public SteerStatus {
public:
    explicit SteerMover(const Ogre::Vector3& position = Ogre::Vector3::ZERO) : position(position) {}
    Ogre::Vector3 getPosition() const override { return position; }
    Ogre::Vector3 getVelocity() const override { return velocity; }
    float getRadius() const override { return 0.3f; }
    float getMaxSpeed() const override { return 3.0f; }
    const Ogre::Quaternion& getOrientation() const override { return Ogre::Quaternion::IDENTITY; }
    const Ogre::Quaternion& getDerivedOrientation() const override { return Ogre::Quaternion::IDENTITY; }
    const Ogre::Vector3& getForward() const override { return forward; }

    Ogre::Vector3 position;
    Ogre::Vector3 velocity = Ogre::Vector3::ZERO;
    Ogre::Vector3 forward = Ogre::Vector3::UNIT_Z;
};

}  // namespace TestSupport
