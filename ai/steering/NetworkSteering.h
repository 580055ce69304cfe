#pragma once

#include "ai/steering/BaseSteering.h"

#include <OgreVector.h>

class Game;
class RoadNetwork;

namespace SteeringBehaviours {

// Leads the owner over the map's navigation network when its goal is far or
// out of straight reach.
class NetworkSteering : public BaseSteering {
public:
    explicit NetworkSteering(Game* game) : game(game) {}

    // Route planning and following come with the fighter AI step.
    virtual Ogre::Vector3 compute(float dt);

    void setRoadNetwork(RoadNetwork* value) { network = value; }
    RoadNetwork* getRoadNetwork() const { return network; }
    Game* getGame() const { return game; }

private:
    Game* game;
    RoadNetwork* network = nullptr;
};

}  // namespace SteeringBehaviours
