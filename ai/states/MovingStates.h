#pragma once

#include "ai/states/AiState.h"

#include <OgreVector.h>

class Character;
class FighterAi;
class Vehicle;

namespace FighterAiStates {

class EnteringVehicle;
class TakingCover;

// Asks to run when the soldier is farther than the run limit and its margin
// from the point on x and z, to walk when nearer than the limit less the
// margin; in between the wish stands.
void runIfFar(FighterAi* ai, const Ogre::Vector3& point);

// A user leader handed the soldier a vehicle: the entering state takes it.
bool findAssignedVehicle(const FighterAi* ai, EnteringVehicle& entering);

// Walks or runs to a point.
class Moving : public AiState<FighterAi> {
public:
    Moving(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    // With roof preference a redirected target stands against points within
    // 10 of the last requested one.
    void setTarget(const Ogre::Vector3& point);
    const Ogre::Vector3& getTarget() const { return target; }
    const Ogre::Vector3& getLastRequestedTarget() const { return lastRequestedTarget; }
    // Says "Move out" on entry.
    void setAnnounce(bool on) { announce = on; }
    bool getAnnounce() const { return announce; }
    // Above 0.1 the move target arrives, otherwise it seeks.
    void setArrivalDistance(float value) { arrivalDistance = value; }
    float getArrivalDistance() const { return arrivalDistance; }
    // 0: no separation. Applies at once while running.
    void setSeparationRadius(float value);
    float getSeparationRadius() const { return separationRadius; }
    // Allows one redirect of the target across a closed line the soldier
    // walks along, onto its roof side.
    void setPreferRoofs(bool on) { preferRoofs = on; }
    bool getPreferRoofs() const { return preferRoofs; }
    bool isRedirected() const { return redirected; }
    // Asks to run every step instead of by distance.
    void setRun(bool on) { run = on; }
    bool getRun() const { return run; }

protected:
    void issueMove();
    // Once per entry: across a closed line crossable from the soldier's
    // side, the target moves onto the line's far edge.
    void redirectOverLine();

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
    Following(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

// Walks to the commanded point.
class ExecutingCommandMoving : public AiState<FighterAi> {
public:
    ExecutingCommandMoving(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    void setArrivalDistance(float value) { arrivalDistance = value; }
    float getArrivalDistance() const { return arrivalDistance; }

private:
    float arrivalDistance = 5.0f;
};

// Carries out the leader's move command, then takes cover there.
class ExecutingSquadCommand : public AiState<FighterAi> {
public:
    ExecutingSquadCommand(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;

    ExecutingCommandMoving* getCommandMoving() const { return commandMoving; }
    TakingCover* getTakingCover() const { return takingCover; }
    void setCommandPoint(const Ogre::Vector3& point) { commandPoint = point; }
    const Ogre::Vector3& getCommandPoint() const { return commandPoint; }

private:
    // Members spread along the way: the later in the list, the farther
    // from the point they stop.
    void spreadArrival();

    ExecutingCommandMoving* commandMoving;
    TakingCover* takingCover;
    Ogre::Vector3 commandPoint = Ogre::Vector3::ZERO;
};

// A member's hub: the leader's command, following, cover or boarding.
class ExecutingSquadCommandOrFollowing : public AiState<FighterAi> {
public:
    ExecutingSquadCommandOrFollowing(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;

    // A user leader handed the soldier a vehicle; it goes to the boarding
    // state.
    bool findAssignedVehicle();
    // A seat of the vehicle is left for the soldier once every unseated
    // member before him has taken one.
    bool vehicleHasSeatFor(const Vehicle* vehicle) const;

    TakingCover* getTakingCover() const { return takingCover; }
    ExecutingSquadCommand* getSquadCommand() const { return squadCommand; }
    Following* getFollowing() const { return following; }
    EnteringVehicle* getEnteringVehicle() const { return enteringVehicle; }

private:
    State* chooseDuty(Character* leader);
    // Now and then, while enemies share the block, stabs one in reach.
    void checkMelee(float dt);

    TakingCover* takingCover;
    ExecutingSquadCommand* squadCommand;
    Following* following;
    EnteringVehicle* enteringVehicle;
    float meleeCheckTimer = 0.0f;
};

}  // namespace FighterAiStates
