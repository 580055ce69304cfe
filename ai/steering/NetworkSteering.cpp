#include "ai/steering/NetworkSteering.h"

namespace SteeringBehaviours {

Ogre::Vector3 NetworkSteering::compute(float) {
    return Ogre::Vector3::ZERO;
}

}  // namespace SteeringBehaviours
