#pragma once

#include "ai/states/AiState.h"
#include "core/Handle.h"

#include <OgreVector.h>

#include <cstdint>
#include <vector>

class Character;
class FighterAi;

namespace FighterAiStates {

class DoingDeploy;
class IdlingInVehicle;
class Moving;
class WaitingForTime;

// Advances behind a shield item.
class Shielding : public AiState<FighterAi> {
public:
    Shielding(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    // A new enemy interrupts a walk towards the old one.
    void setTarget(Character* soldier);
    Character* getTarget() const { return target.get(); }
    Moving* getMoving() const { return moving; }
    IdlingInVehicle* getIdling() const { return idling; }
    WaitingForTime* getWaiting() const { return waiting; }

private:
    // A short walk towards the threat, stepping aside; returns its point.
    Ogre::Vector3 startMove(const Ogre::Vector3& threat, float dt);
    // Fellows near the soldier are firing or reloading.
    bool areFellowsBusy();

    ZKT::Handle<Character> target;
    Moving* moving;
    IdlingInVehicle* idling;
    WaitingForTime* waiting;
    // Kept between steps so that they allocate nothing once warm.
    std::vector<Character*> fellows;
};

// Walks to a spot and deploys a cover item there.
class Deploying : public AiState<FighterAi> {
public:
    Deploying(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    void setDeploySpot(const Ogre::Vector3& spot) { deploySpot = spot; }
    const Ogre::Vector3& getDeploySpot() const { return deploySpot; }
    void setAimPoint(const Ogre::Vector3& point) { aimPoint = point; }
    const Ogre::Vector3& getAimPoint() const { return aimPoint; }
    Moving* getMoving() const { return moving; }
    DoingDeploy* getDoingDeploy() const { return doingDeploy; }
    IdlingInVehicle* getIdling() const { return idling; }
    WaitingForTime* getWaiting() const { return waiting; }

private:
    Ogre::Vector3 deploySpot = Ogre::Vector3(512.0f, 0.0f, 512.0f);
    Ogre::Vector3 aimPoint = Ogre::Vector3(512.0f, 0.0f, 513.0f);
    Moving* moving;
    DoingDeploy* doingDeploy;
    IdlingInVehicle* idling;
    WaitingForTime* waiting;
};

// The deploy action itself.
class DoingDeploy : public AiState<FighterAi> {
public:
    DoingDeploy(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    void setAimPoint(const Ogre::Vector3& point) { aimPoint = point; }
    const Ogre::Vector3& getAimPoint() const { return aimPoint; }

private:
    Ogre::Vector3 aimPoint = Ogre::Vector3(512.0f, 0.0f, 512.0f);
    bool started = false;
    int32_t count = 1;
};

}  // namespace FighterAiStates
