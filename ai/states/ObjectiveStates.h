#pragma once

#include "ai/states/AiState.h"

#include <OgreVector.h>

class FighterAi;

namespace FighterAiStates {

class EnteringVehicle;
class GatheringSupplies;
class Guarding;
class Idling;
class Moving;

// What a leader does when not fighting: his person's order, supplies, a
// vehicle or guarding.
class ExecutingObjective : public AiState<FighterAi> {
public:
    ExecutingObjective(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;

    Idling* getIdling() const { return idling; }
    Moving* getMoving() const { return moving; }
    GatheringSupplies* getGatheringSupplies() const { return gatheringSupplies; }
    EnteringVehicle* getEnteringVehicle() const { return enteringVehicle; }
    Guarding* getGuarding() const { return guarding; }

private:
    // Supplies, a vehicle, the order's target, guarding or idling.
    State* chooseObjective(float dt);

    Idling* idling;
    Moving* moving;
    GatheringSupplies* gatheringSupplies;
    EnteringVehicle* enteringVehicle;
    Guarding* guarding;
    float suppliesTimer = 0.0f;
    float vehicleTimer = 0.0f;
    bool activeGuarding = false;
};

// Patrols around a centre.
class Guarding : public AiState<FighterAi> {
public:
    Guarding(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    void setCentre(const Ogre::Vector3& point) { centre = point; }
    const Ogre::Vector3& getCentre() const { return centre; }
    // Out from the centre, to the side, back to the centre, and again. A
    // spot under water ends the state.
    void chooseNextSpot();
    const Ogre::Vector3& getSpot() const { return spot; }
    int32_t getStep() const { return step; }
    float getWaitTimer() const { return waitTimer; }

private:
    Ogre::Vector3 spot = Ogre::Vector3::ZERO;
    Ogre::Vector3 centre = Ogre::Vector3::ZERO;
    float waitTimer = 0.0f;
    int32_t step = 0;
};

}  // namespace FighterAiStates
