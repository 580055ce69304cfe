#pragma once

#include "soldiers/CharacterController.h"

#include <OgreVector.h>

#include <cstdint>

class GroundObject;
class Person;
class Weapon;
class Vehicle;
class WorldBlock;

// The soldier's body while its block is active.
class Character {
public:
    Character() = default;
    virtual ~Character() = default;
    Character(const Character&) = delete;
    Character& operator=(const Character&) = delete;

    Person* getPerson() const { return mPerson; }
    void setPerson(Person* person) { mPerson = person; }
    // -1 without a person.
    int32_t getPersonId() const;
    // The machine id of the user who controls the character; -1 for AI.
    int32_t getPlayerId() const { return mPlayerId; }
    void setPlayerId(int32_t id) { mPlayerId = id; }
    bool hasPenalty() const { return mPenalty; }
    void setPenalty(bool penalty) { mPenalty = penalty; }
    Weapon* getCurrentWeapon() const { return mCurrentWeapon; }
    void setCurrentWeapon(Weapon* weapon) { mCurrentWeapon = weapon; }
    // Faction, death and block are the person's.
    int32_t getFactionId() const;
    bool isDead() const;
    // The person's authority; 0 without a person.
    float getAuthority() const;
    WorldBlock* getWorldBlock() const;
    void setWorldBlock(WorldBlock* block);

    const Ogre::Vector3& getPosition() const { return mPosition; }
    void setPosition(const Ogre::Vector3& position) { mPosition = position; }
    bool isWounded() const { return mWounded; }
    void setWounded(bool wounded) { mWounded = wounded; }
    Vehicle* getVehicle(int32_t* seat = nullptr) const;
    CharacterController* getController() { return &mController; }
    // Server side: the body position a client reported for its soldier.
    void applyClientPosition(const Ogre::Vector3& position, const Ogre::Vector3& previousPosition);
    void setVehicle(Vehicle* vehicle, int32_t seat);
    bool isInVehicle() const { return mVehicle != nullptr; }

    // How far above the ground a falling soldier already counts as landed.
    static float proneHeightFactor() { return 0.3f; }
    bool isOnGround() const { return mOnGround; }
    void setGroundContact(bool onGround, const Ogre::Vector3& point, const Ogre::Vector3& normal,
                          GroundObject* object);
    const Ogre::Vector3& getGroundContactPoint() const { return mGroundContactPoint; }
    const Ogre::Vector3& getGroundNormal() const { return mGroundNormal; }
    GroundObject* getGroundObject() const { return mGroundObject; }

    // One step of the soldier's own simulation.
    void update(float dt);
    // Body removal of the dead: a 2 s countdown, then ready to be removed.
    void startBodyRemoval();
    bool isBodyRemovalCounting() const { return mBodyRemovalState == 1; }
    bool isReadyForRemoval() const { return mBodyRemovalState == 2; }
    bool isMarkedForRemoval() const { return mBodyRemovalState != 0; }
    // A dead body not yet marked. Whether it belongs to a user is the
    // game's to tell.
    bool canBeCleanedUp() const;

    // The controls' 1/60 s latch and the 1/30 s fallback to the previous
    // state.
    void latchControls();
    void preTickControls();
    // How many members the squad this character leads has.
    void setSquadMemberCount(int32_t count) { mSquadMemberCount = count; }
    int32_t getSquadMemberCount() const { return mSquadMemberCount; }

private:
    Person* mPerson = nullptr;
    int32_t mPlayerId = -1;
    bool mPenalty = false;
    Weapon* mCurrentWeapon = nullptr;
    Ogre::Vector3 mPosition = Ogre::Vector3::ZERO;
    bool mWounded = false;
    Vehicle* mVehicle = nullptr;
    int32_t mSeat = -1;
    bool mOnGround = false;
    Ogre::Vector3 mGroundContactPoint = Ogre::Vector3::ZERO;
    Ogre::Vector3 mGroundNormal = Ogre::Vector3::UNIT_Y;
    GroundObject* mGroundObject = nullptr;
    int32_t mBodyRemovalState = 0;
    float mBodyRemovalTimer = 0.0f;
    int32_t mSquadMemberCount = 0;
    CharacterController mController;
};
