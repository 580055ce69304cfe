#pragma once

#include "ai/states/AiState.h"

#include <OgreVector.h>

class FighterAi;

namespace FighterAiStates {

class EnteringVehicle;
class TakingCover;

// Walks or runs to a point.
class Moving : public AiState<FighterAi> {
public:
    Moving(Game* game, FighterAi* ai);

    void setTarget(const Ogre::Vector3& point);
    const Ogre::Vector3& getTarget() const { return target; }
    const Ogre::Vector3& getLastRequestedTarget() const { return lastRequestedTarget; }
    // Says "Move out" on entry.
    void setAnnounce(bool on) { announce = on; }
    bool getAnnounce() const { return announce; }
    // Above 0.1 the move target arrives, otherwise it seeks.
    void setArrivalDistance(float value) { arrivalDistance = value; }
    float getArrivalDistance() const { return arrivalDistance; }
    // 0: no separation.
    void setSeparationRadius(float value) { separationRadius = value; }
    float getSeparationRadius() const { return separationRadius; }
    void setPreferRoofs(bool on) { preferRoofs = on; }
    bool getPreferRoofs() const { return preferRoofs; }
    void setRun(bool on) { run = on; }
    bool getRun() const { return run; }

protected:
    Ogre::Vector3 target = Ogre::Vector3::ZERO;
    bool announce = false;
    float arrivalDistance = 8.0f;
    float separationRadius = 0.0f;
    bool preferRoofs = false;
    bool redirected = false;
    Ogre::Vector3 lastRequestedTarget = Ogre::Vector3::ZERO;
    bool run = false;
};

// Follows the leader.
class Following : public AiState<FighterAi> {
public:
    Following(Game* game, FighterAi* ai);
};

// Walks to the commanded point.
class ExecutingCommandMoving : public AiState<FighterAi> {
public:
    ExecutingCommandMoving(Game* game, FighterAi* ai);

    void setArrivalDistance(float value) { arrivalDistance = value; }
    float getArrivalDistance() const { return arrivalDistance; }

private:
    float arrivalDistance = 5.0f;
};

// Carries out the leader's move command, then takes cover there.
class ExecutingSquadCommand : public AiState<FighterAi> {
public:
    ExecutingSquadCommand(Game* game, FighterAi* ai);

    ExecutingCommandMoving* getCommandMoving() const { return commandMoving; }
    TakingCover* getTakingCover() const { return takingCover; }
    void setCommandPoint(const Ogre::Vector3& point) { commandPoint = point; }
    const Ogre::Vector3& getCommandPoint() const { return commandPoint; }

private:
    ExecutingCommandMoving* commandMoving;
    TakingCover* takingCover;
    Ogre::Vector3 commandPoint = Ogre::Vector3::ZERO;
};

// A member's hub: the leader's command, following, cover or boarding.
class ExecutingSquadCommandOrFollowing : public AiState<FighterAi> {
public:
    ExecutingSquadCommandOrFollowing(Game* game, FighterAi* ai);

    TakingCover* getTakingCover() const { return takingCover; }
    ExecutingSquadCommand* getSquadCommand() const { return squadCommand; }
    Following* getFollowing() const { return following; }
    EnteringVehicle* getEnteringVehicle() const { return enteringVehicle; }

private:
    TakingCover* takingCover;
    ExecutingSquadCommand* squadCommand;
    Following* following;
    EnteringVehicle* enteringVehicle;
    float meleeCheckTimer = 0.0f;
};

}  // namespace FighterAiStates
