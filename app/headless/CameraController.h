#pragma once

#include <OgreVector.h>

// Follows a target with the camera. The dedicated server has no camera; its
// targets still answer what a camera would see.
class CameraController {
public:
    // What the camera follows.
    class Target {
    public:
        virtual ~Target() = default;
        virtual Ogre::Vector3 getCameraPosition() const = 0;
        virtual Ogre::Vector3 getCameraDirection() const = 0;
        // A factor on the sight range.
        virtual float getCameraRange() const = 0;
    };

    virtual ~CameraController() = default;

    // What the metagame asks of the camera; a camera that cannot follow
    // such orders ignores them.
    virtual void moveTo(const Ogre::Vector3&) {}
    virtual void lookAt(const Ogre::Vector3&) {}
    virtual void setMaxSpeed(float) {}
    // The distance from its goal at which the camera starts to slow down.
    virtual void setSlowingDistance(float) {}
    virtual void reset() {}
};
