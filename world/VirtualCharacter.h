#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <vector>

class BattleFacet;
class BlockGrid;
class Person;
class RoadNetwork;
class Vehicle;
class WorldBlock;

// Stands in for a soldier whose block is inactive: a position, its person,
// an optional vehicle and a planned route. The block owns it; only leaders
// are updated, every two seconds.
class VirtualCharacter {
public:
    VirtualCharacter() = default;
    virtual ~VirtualCharacter() = default;
    VirtualCharacter(const VirtualCharacter&) = delete;
    VirtualCharacter& operator=(const VirtualCharacter&) = delete;

    // The grid it moves over and the battle that lends it vehicles.
    void bind(BlockGrid* grid, BattleFacet* battle) {
        mGrid = grid;
        mBattle = battle;
    }
    void setPerson(Person* person) { mPerson = person; }
    Person* getPerson() const { return mPerson; }
    const Ogre::Vector3& getPosition() const { return mPosition; }
    float getHeight() const { return mHeight; }
    Vehicle* getVehicle() const { return mVehicle; }
    const std::vector<int32_t>& getRoute() const { return mRoute; }
    const Ogre::Vector3& getDestination() const { return mDestination; }
    const Ogre::Vector3& getPlannedTarget() const { return mPlannedTarget; }
    float getVehicleCooldown() const { return mVehicleCooldown; }
    float getSearchTimer() const { return mSearchTimer; }

    // Keeps the position on the ground plane and the height apart; returns
    // the person's move-order flag.
    bool setPosition(const Ogre::Vector3& position);
    // Forgets the planned route; none leaves the vehicle.
    void setVehicle(Vehicle* vehicle);
    // In a vehicle whose definition has a driver seat.
    bool isInDrivableVehicle() const;

    bool isDead() const;
    int32_t getFactionId() const;
    WorldBlock* getWorldBlock() const;
    void setWorldBlock(WorldBlock* block);

    // The water network for a boat, else the road network.
    RoadNetwork* getRouteNetwork() const;
    // With leaveVehicle the vehicle is left for 60 s; without, it waits
    // until the order target moves.
    void abandonRoute(bool leaveVehicle);
    // The person dies; the block may then delete this and the person.
    void kill();
    void dropVehicle();
    // A leader's coarse step: follow the move order on foot or by vehicle,
    // look for vehicles, give up those it may not use.
    void update(float dt, bool blockInCombat);
    // Order class 3: soldiers that bring vehicles to safety.
    void updateVehicleRole(float dt);
    void moveAlong(float dt, bool leaveOnArrival);

private:
    // Takes the vehicle found by a search, standing where it stands.
    void takeVehicle(Vehicle* vehicle);
    void replan(const RoadNetwork& network, const Ogre::Vector3& orderTarget, bool leaveOnArrival, bool& abandoned);

    BlockGrid* mGrid = nullptr;
    BattleFacet* mBattle = nullptr;
    Person* mPerson = nullptr;
    Ogre::Vector3 mPosition = Ogre::Vector3::ZERO;
    float mHeight = 0.0f;
    Vehicle* mVehicle = nullptr;
    Ogre::Vector3 mPlannedTarget = Ogre::Vector3(-100.0f, 0.0f, -100.0f);
    float mSearchTimer = 0.0f;
    std::vector<int32_t> mRoute;
    Ogre::Vector3 mDestination = Ogre::Vector3::ZERO;
    float mVehicleCooldown = 0.0f;
};
