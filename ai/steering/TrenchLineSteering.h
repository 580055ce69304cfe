#pragma once

#include "ai/steering/BaseSteering.h"

#include <OgreVector.h>

namespace SteeringBehaviours {

// Gets the owner past the wall, fence, trench and contour lines between it
// and its goal; one instance in contour mode handles contour lines only.
class TrenchLineSteering : public BaseSteering {
public:
    // Route guidance over the lines comes with the fighter AI step.
    virtual Ogre::Vector3 compute(float dt);

    void setContourMode(bool on) { contourMode = on; }
    bool isContourMode() const { return contourMode; }

private:
    bool contourMode = false;
};

}  // namespace SteeringBehaviours
