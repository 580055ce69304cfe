#pragma once

#include "ai/steering/BaseSteering.h"

#include <OgreVector.h>

#include <vector>

namespace SteeringBehaviours {

// Keeps the owner apart from nearby soldiers; on a ladder, climbers give way
// along the ladder instead.
class Separation : public BaseSteering {
public:
    virtual Ogre::Vector3 compute(float dt);

    // Every entry counts: the caller leaves the owner out.
    void setNeighbours(const std::vector<SteerStatus*>& list) { neighbours.assign(list.begin(), list.end()); }
    const std::vector<SteerStatus*>& getNeighbours() const { return neighbours; }
    void setRadius(float value) { radius = value; }
    float getRadius() const { return radius; }
    void setWeight(float value) { weight = value; }
    float getWeight() const { return weight; }
    void setClimbing(bool on) { climbing = on; }
    bool isClimbing() const { return climbing; }

private:
    std::vector<SteerStatus*> neighbours;
    float radius = 0.0f;
    float weight = 1.0f;
    bool climbing = false;
};

}  // namespace SteeringBehaviours
