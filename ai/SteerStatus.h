#pragma once

#include <OgreQuaternion.h>
#include <OgreVector.h>

// How the steering sees a moving body. Velocities are displacements per
// 1/60 s step.
class SteerStatus {
public:
    virtual ~SteerStatus() = default;
    virtual Ogre::Vector3 getPosition() const = 0;
    virtual Ogre::Vector3 getVelocity() const = 0;
    virtual float getRadius() const = 0;
    virtual float getMaxSpeed() const = 0;
    virtual const Ogre::Quaternion& getOrientation() const = 0;
    virtual const Ogre::Quaternion& getDerivedOrientation() const = 0;
    virtual const Ogre::Vector3& getForward() const = 0;
};
