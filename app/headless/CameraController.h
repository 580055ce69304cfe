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
};
