#pragma once

#include "ai/states/AiState.h"

#include <OgreVector.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BlockGrid;
class Character;
class FighterAi;
class Grenade;
class RoadNetwork;
class TeamInfo;
class Vehicle;
class WorldBlock;

namespace SteeringBehaviours {
class CollisionAvoidance;
}

// Throttle against the vehicle's motion; none while it stands.
Ogre::Vector3 computeBrakeInput(const Vehicle* vehicle);

namespace FighterAiStates {

class DrivingForward;
class GettingOutOfStuckDriving;
class Turning360;
class WaitingForRepairInVehicle;
class WaitingForTeamInVehicle;

// The driver of a vehicle: keeps driving, waits for his squad or a repair,
// turns round, backs out when stuck, stops to fight or leaves the vehicle.
class Driving : public AiState<FighterAi> {
public:
    Driving(FighterAi* ai);
    ~Driving() override;

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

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

    const Ogre::Vector3& getDestination() const { return destination; }
    const Ogre::Vector3& getTarget() const { return target; }
    const Ogre::Vector3& getPreviousWaypoint() const { return previousWaypoint; }
    const Ogre::Vector3& getRouteEnd() const { return routeEnd; }
    const std::vector<int32_t>& getRoute() const { return route; }
    float getTurnFactor() const { return turnFactor; }
    bool hasCombatDestinationSet() const { return hasCombatDestination; }
    const Ogre::Vector3& getCombatDestination() const { return combatDestination; }
    float getStuckTime() const { return stuckTime; }
    void setStuckTime(float value) { stuckTime = value; }
    bool getAskedWhereTo() const { return askedWhereTo; }
    bool isAboutToDriveOverFriendly() const { return aboutToDriveOverFriendly; }
    float getReachRadius() const;

    // Brakes; once the vehicle has come to rest, jumps out.
    void brakeAndLeave();
    // Where a vehicle whose gun is manned should go to fight.
    void updateCombatDestination(float dt);
    // At most every 5 s, and only to a squad.
    void sayToSquad(const std::string& text);
    // At most every 5 s.
    void sayWarning(const std::string& text);
    bool hasOccupiedGunnerSeat() const;
    // A passenger other than the squad's leader who leads a squad himself
    // with at least the leader's authority.
    Character* findOtherLeaderPassenger() const;

    // Goal choice, replanning, route following and look-ahead; sets the
    // forward state's target.
    void updateRoute();
    void resetToCurrentPosition();
    // Probes ahead of the vehicle for obstacles, may warn of friends ahead
    // and adds to the stuck time.
    void checkObstacles(const BlockGrid& grid, float dt);
    // Moves the waypoint sideways for the turn onto the next node; the
    // factor is the turn's cosine.
    void shiftWaypointForTurn(const RoadNetwork& network, const std::vector<int32_t>& nodes, size_t node,
                              const Ogre::Vector3& previous, Ogre::Vector3& waypoint, float& factor) const;
    // Moves the target ahead along the route.
    void lookAheadOnRoute(const Ogre::Vector3& waypoint);
    bool usesGroundNetwork() const;
    RoadNetwork* getRouteNetwork() const;

private:
    // The steps of update, in its order. The leaving rules: true when he
    // brakes to jump out.
    bool leaveIfUnfit(Vehicle* vehicle, Character* leader, bool isLeader);
    // A leader driver may stop to fight; a manned gun keeps the combat
    // destination. True when he stops.
    bool updateFighting(float dt, Vehicle* vehicle, TeamInfo* team, bool isLeader);
    // True when he waits for his squad to board or for a repair.
    bool waitForSquadOrRepair(float dt, Vehicle* vehicle, TeamInfo* team, Character* leader);
    // Past the stuck limit he backs out; true while he backs out, and the
    // route is then left alone.
    bool applyStuckRule(float dt, bool& handled);
    // Follows the route and turns round when the target is behind.
    void followRoute(float dt, Vehicle* vehicle, Character* leader, bool& handled);
    void resetTo(const Ogre::Vector3& point);
    Vehicle* getVehicle() const;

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
    // Kept between steps so that the obstacle probe allocates nothing.
    std::vector<WorldBlock*> probeBlocks;
    std::vector<Vehicle*> probeVehicles;
    std::vector<Grenade*> probeGrenades;
};

// Drives toward the current target.
class DrivingForward : public AiState<FighterAi> {
public:
    DrivingForward(FighterAi* ai, SteeringBehaviours::CollisionAvoidance* avoidance);

    void onEnter() override;
    void update(float dt) override;

    // A factor below 0 counts as 0; a hint shorter than 1e-6 is the target.
    void setTarget(const Ogre::Vector3& point, float value, const Ogre::Vector3& hint);
    const Ogre::Vector3& getTarget() const { return target; }
    float getFactor() const { return factor; }
    // Rewrites the wish toward the target (desired) into the steering (x)
    // and throttle (z) of the vehicle.
    static void computeDriveInput(const Vehicle* vehicle, Ogre::Vector3& desired, float factor,
                                  const Ogre::Vector3& avoid);

private:
    Ogre::Vector3 target = Ogre::Vector3::ZERO;
    Ogre::Vector3 headingHint = Ogre::Vector3::ZERO;
    float factor = 1.0f;
    SteeringBehaviours::CollisionAvoidance* avoidance;
};

// A three-point turn: brake, reverse with the wheels turned the other way,
// brake, drive on with the lock.
class Turning360 : public AiState<FighterAi> {
public:
    Turning360(FighterAi* ai, SteeringBehaviours::CollisionAvoidance* avoidance);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    void setTurnDirection(float value) { turnDirection = value; }
    float getTurnDirection() const { return turnDirection; }
    int32_t getPhase() const { return phase; }

private:
    float phaseTimer = 0.0f;
    int32_t phase = 0;
    float turnDirection = 1.0f;
    SteeringBehaviours::CollisionAvoidance* avoidance;
};

// Reverses out of a stuck position.
class GettingOutOfStuckDriving : public AiState<FighterAi> {
public:
    GettingOutOfStuckDriving(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;

private:
    float reverseTimer = 0.0f;
};

// Brakes and waits.
class WaitingInVehicle : public AiState<FighterAi> {
public:
    WaitingInVehicle(FighterAi* ai);

    void update(float dt) override;
};

// Waits for the squad to board.
class WaitingForTeamInVehicle : public WaitingInVehicle {
public:
    WaitingForTeamInVehicle(FighterAi* ai);

    void onEnter() override;
};

// Waits while a friendly repairer is near.
class WaitingForRepairInVehicle : public WaitingInVehicle {
public:
    WaitingForRepairInVehicle(FighterAi* ai);
};

}  // namespace FighterAiStates
