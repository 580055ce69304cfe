#pragma once

#include "ai/states/AiState.h"

#include <OgreVector.h>

#include <cstdint>
#include <memory>
#include <vector>

class FighterAi;

namespace SteeringBehaviours {
class CollisionAvoidance;
}

namespace FighterAiStates {

class DrivingForward;
class GettingOutOfStuckDriving;
class Turning360;
class WaitingForRepairInVehicle;
class WaitingForTeamInVehicle;

// The driver of a vehicle.
class Driving : public AiState<FighterAi> {
public:
    Driving(Game* game, FighterAi* ai);
    ~Driving() override;

    void setStopToFight(bool on) { stopToFight = on; }
    bool getStopToFight() const { return stopToFight; }
    void setLeaveAtDestination(bool on) { leaveAtDestination = on; }
    bool getLeaveAtDestination() const { return leaveAtDestination; }
    DrivingForward* getForward() const { return forward; }
    Turning360* getTurning() const { return turning; }
    WaitingForTeamInVehicle* getWaitingForTeam() const { return waitingForTeam; }
    GettingOutOfStuckDriving* getStuck() const { return stuck; }
    WaitingForRepairInVehicle* getWaitingForRepair() const { return waitingForRepair; }
    SteeringBehaviours::CollisionAvoidance* getAvoidance() const { return avoidance.get(); }

private:
    DrivingForward* forward;
    Turning360* turning;
    WaitingForTeamInVehicle* waitingForTeam;
    GettingOutOfStuckDriving* stuck;
    WaitingForRepairInVehicle* waitingForRepair;
    Ogre::Vector3 destination = Ogre::Vector3::ZERO;
    Ogre::Vector3 target = Ogre::Vector3::ZERO;
    Ogre::Vector3 previousWaypoint = Ogre::Vector3::ZERO;
    float turnFactor = 1.0f;
    std::vector<int32_t> route;
    Ogre::Vector3 routeEnd = Ogre::Vector3::ZERO;
    bool hasCombatDestination = false;
    Ogre::Vector3 combatDestination = Ogre::Vector3::ZERO;
    float stuckTime = 0.0f;
    float squadLineTimer = 0.0f;
    bool stopToFight = true;
    bool leaveAtDestination = true;
    bool askedWhereTo = false;
    std::unique_ptr<SteeringBehaviours::CollisionAvoidance> avoidance;
    float reachRadius = 14.0f;
    float combatDestinationTimer = 0.0f;
    bool aboutToDriveOverFriendly = false;
    float warningLineTimer = 0.0f;
};

// Drives toward the current target.
class DrivingForward : public AiState<FighterAi> {
public:
    DrivingForward(Game* game, FighterAi* ai, SteeringBehaviours::CollisionAvoidance* avoidance);

    // A factor below 0 counts as 0; a hint shorter than 1e-6 is the target.
    void setTarget(const Ogre::Vector3& point, float value, const Ogre::Vector3& hint);
    const Ogre::Vector3& getTarget() const { return target; }
    float getFactor() const { return factor; }

private:
    Ogre::Vector3 target = Ogre::Vector3::ZERO;
    Ogre::Vector3 headingHint = Ogre::Vector3::ZERO;
    float factor = 1.0f;
    SteeringBehaviours::CollisionAvoidance* avoidance;
};

// A three-point turn.
class Turning360 : public AiState<FighterAi> {
public:
    Turning360(Game* game, FighterAi* ai, SteeringBehaviours::CollisionAvoidance* avoidance);

private:
    float phaseTimer = 0.0f;
    int32_t phase = 0;
    float turnDirection = 1.0f;
    SteeringBehaviours::CollisionAvoidance* avoidance;
};

// Reverses out of a stuck position.
class GettingOutOfStuckDriving : public AiState<FighterAi> {
public:
    GettingOutOfStuckDriving(Game* game, FighterAi* ai);

private:
    float reverseTimer = 0.0f;
};

// Brakes and waits.
class WaitingInVehicle : public AiState<FighterAi> {
public:
    WaitingInVehicle(Game* game, FighterAi* ai);
};

// Waits for the squad to board.
class WaitingForTeamInVehicle : public WaitingInVehicle {
public:
    WaitingForTeamInVehicle(Game* game, FighterAi* ai);
};

// Waits while a friendly repairer is near.
class WaitingForRepairInVehicle : public WaitingInVehicle {
public:
    WaitingForRepairInVehicle(Game* game, FighterAi* ai);
};

}  // namespace FighterAiStates
