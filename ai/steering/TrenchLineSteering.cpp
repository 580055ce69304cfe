#include "ai/steering/TrenchLineSteering.h"

namespace SteeringBehaviours {

Ogre::Vector3 TrenchLineSteering::compute(float) {
    return Ogre::Vector3::ZERO;
}

}  // namespace SteeringBehaviours
